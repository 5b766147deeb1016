// Cache keys and the process-wide caches.
#include "config/config_caches.h"

#include "hclfuncs/bytes.h"
#include "support/hex.h"

namespace cw::config {

// Hashing gives every key the same 64-character hex form, however long or odd the key text is.
std::string CacheKey(std::string_view key) {
  return HexEncode(hclfuncs::Digest(hclfuncs::DigestAlgorithm::Sha256, key));
}

std::string RunCmdCacheEntry::Value() const {
  // Only one trailing '\n' is removed: "a\n\n" gives "a\n", and "a\r\n" keeps its '\r'.
  if (!Stdout.empty() && Stdout.back() == '\n') return Stdout.substr(0, Stdout.size() - 1);
  return Stdout;
}

std::shared_ptr<RunCaches> runCachesOf(const CallContext& call) {
  // Without run caches each call gets a new, empty set, so nothing it stores outlives that call.
  return call.caches ? call.caches : std::make_shared<RunCaches>();
}

Cache<RoleOptions>& IAMRoleCache() {
  static Cache<RoleOptions> cache("iamRoleCache");
  return cache;
}

}  // namespace cw::config
