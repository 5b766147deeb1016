// Remote state lookup and the module download location it depends on.
#include "config/remote_state_lookup.h"

#include "config/source_url.h"
#include "platform/path.h"

namespace cw::config {
namespace {

// A short stable name for a text: its FNV-1a hash in hexadecimal. Only
// stability matters here, not secrecy.
std::string stableName(const std::string& text) {
  // The hash starts from a fixed 64-bit value. For each byte it XORs the byte in and then
  // multiplies, and the multiply wraps modulo 2^64.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // The low nibble goes into the last position first, so the text reads most significant digit
  // first and is zero-padded to 16 characters.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = kHex[h & 15];
  return out;
}

// The search for "//" starts after any "://". For example, "repo//mod/a?ref=v1" gives "mod/a", and
// a source without "//" gives "".
std::string subdirOf(const std::string& source) {
  size_t from = source.find("://");
  from = from == std::string::npos ? 0 : from + 3;
  size_t sep = source.find("//", from);
  if (sep == std::string::npos) return "";
  std::string sub = source.substr(sep + 2);
  return sub.substr(0, sub.find('?'));
}

}  // namespace

std::string ModuleWorkingDir(const std::string& downloadDir, const std::string& workingDir,
                             const std::string& sourceURL) {
  // The whole source text is hashed, query and sub-directory included, so sources that differ only
  // in their ref get different folders.
  std::string root = platform::Join(platform::Join(downloadDir, stableName(workingDir)), stableName(sourceURL));
  std::string sub = subdirOf(sourceURL);
  return sub.empty() ? root : platform::Join(root, sub);
}

std::pair<std::shared_ptr<RemoteState>, Error> GetRemoteState(const CopperwickConfig& config,
                                                              const cwlog::Logger& logger, ParsingContext& ctx) {
  if (!config.RemoteState) {
    logger.Debugf("Did not find remote `remote_state` block in the config");
    return {nullptr, {}};
  }
  auto [source, err] = GetTerraformSourceURL(ctx.Source, ctx.SourceMap, ctx.OriginalCopperwickConfigPath, config);
  if (err) return {nullptr, err};
  // The source is never empty when there is no terraform source, because the "." default is used
  // then. That means the working directory moves unless the lookup fails or the source text is
  // itself empty.
  if (!source.empty()) ctx.WorkingDir = ModuleWorkingDir(ctx.DownloadDir, ctx.WorkingDir, source);
  return {config.RemoteState, {}};
}

}  // namespace cw::config
