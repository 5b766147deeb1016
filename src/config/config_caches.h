// The library's caches: maps keyed by the SHA-256 of a key text, each behind a reader/writer lock; the per-run caches a call context may carry; the process-wide role cache.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"

namespace cw::config {

// The lower-case hexadecimal SHA-256 of `key`: how every cache names its entries.
std::string CacheKey(std::string_view key);

// A named map from key texts to values, safe to share between tasks:
// lookups take the lock shared, stores take it exclusively.
template <class V>
class Cache {
 public:
  explicit Cache(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }

  std::optional<V> Get(std::string_view key) const {
    const std::string hashed = CacheKey(key);
    std::shared_lock lock(mu_);
    auto it = entries_.find(hashed);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  void Put(std::string_view key, V value) {
    std::string hashed = CacheKey(key);
    std::unique_lock lock(mu_);
    entries_.insert_or_assign(std::move(hashed), std::move(value));
  }

  size_t Size() const {
    std::shared_lock lock(mu_);
    return entries_.size();
  }

 private:
  std::string name_;
  mutable std::shared_mutex mu_;
  std::map<std::string, V> entries_;
};

// The inputs read from a dependency unit, with the block's enabled setting.
struct DependencyInputsEntry {
  std::optional<bool> Enabled;
  hcl::Value Inputs;
};

// The caches that live for one run of the tool. The language server's call
// context carries none, so each of its calls starts from empty caches.
struct RunCaches {
  // Parsed configuration files, by path, working directory, include, decode
  // list and modification time.
  Cache<std::shared_ptr<hclparse::File>> ParsedFiles{"configFileCache"};
  // Results of partial parses (used only when UsePartialParseConfigCache is set).
  Cache<std::shared_ptr<const CopperwickConfig>> PartialConfigs{"partialConfigCache"};
  // What dependency blocks read from their units, by working directory and
  // resolved unit path.
  Cache<DependencyInputsEntry> DependencyInputs{"dependencyOutputCache"};
  // Decrypted sops files, by path.
  Cache<std::string> DecryptedFiles{"sopsCache"};
};

// The call's run caches, or fresh empty ones that serve this call only.
std::shared_ptr<RunCaches> runCachesOf(const CallContext& call);

// Role options read from a file's copperwick flags, for the whole process
// ("iamRoleCache"), keyed by the file's text and the including child.
Cache<RoleOptions>& IAMRoleCache();

}  // namespace cw::config
