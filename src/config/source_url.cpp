// Source-map rewriting of module sources.
#include "config/source_url.h"

#include <re2/re2.h>

#include "config/errors.h"

namespace cw::config {
namespace {

// Splits "repo//sub/dir" at its "//" separator (the one after a scheme's
// "://" does not count).
std::pair<std::string, std::string> splitSubdir(const std::string& src) {
  size_t from = 0;
  size_t scheme = src.find("://");
  if (scheme != std::string::npos) from = scheme + 3;
  size_t sep = src.find("//", from);
  if (sep == std::string::npos) return {src, ""};
  return {src.substr(0, sep), src.substr(sep + 2)};
}

// Drops the query but keeps any fragment after it; for example, "repo?ref=v1#f" gives "repo#f".
std::string withoutQuery(const std::string& address) {
  size_t q = address.find('?');
  if (q == std::string::npos) return address;
  size_t frag = address.find('#', q);
  return address.substr(0, q) + (frag == std::string::npos ? "" : address.substr(frag));
}

// Removes every trailing "/" or "\"; trimLeft below does the same at the start, so the join has
// exactly one "//".
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

std::string trimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;
  return s.substr(i);
}

// The mapped value joined with a path as "value//path"; a "?ref=" query of
// the value stays at the end.
std::string joinMapped(const std::string& value, const std::string& path) {
  // For example, value "x?ref=v2" with path "mod" gives "x//mod?ref=v2". An empty path gives
  // "value//".
  if (value.find("?ref=") != std::string::npos && !path.empty()) {
    size_t q = value.find('?');
    return trimRight(value.substr(0, q)) + "//" + trimLeft(path) + value.substr(q);
  }
  return trimRight(value) + "//" + trimLeft(path);
}

std::pair<std::string, Error> modulePath(const std::string& address) {
  // The greedy prefix runs to the last "/" and the lazy group stops at the first "." after it, so
  // "org/vpc.git" gives "vpc". A text with no "/" fails.
  static const re2::RE2 kModulePath(R"((?:.+/)(.+?)(?:\.|$))");
  std::string upToQuery = address.substr(0, address.find('?'));
  std::string name;
  if (!RE2::PartialMatch(upToQuery, kModulePath, &name)) return {"", Error::Make<ParsingModulePathError>(address)};
  return {name, {}};
}

}  // namespace

std::pair<std::string, Error> GetTerraformSourceURL(const std::string& sourceOverride,
                                                    const std::map<std::string, std::string>& sourceMap,
                                                    const std::string& configPath, const CopperwickConfig& config) {
  // The override wins even over a source map.
  if (!sourceOverride.empty()) return {sourceOverride, {}};
  if (!config.Terraform || !config.Terraform->Source) return {".", {}};
  const std::string& source = *config.Terraform->Source;
  if (sourceMap.empty()) return {source, {}};
  auto [repo, subdir] = splitSubdir(source);
  // This happens only for a source of "" or "//".
  if (repo.empty() && subdir.empty()) return {"", Error::Make<InvalidSourceURLWithMapError>(configPath, source)};
  // A source such as "//x", with nothing before the separator, is left unmapped.
  if (repo.empty()) return {source, {}};
  // The map is looked up by the repository part without its query, so "repo?ref=v1" matches a
  // "repo" key.
  auto it = sourceMap.find(withoutQuery(repo));
  if (it == sourceMap.end()) return {source, {}};
  // An explicit sub-directory is carried over onto the mapped value.
  if (!subdir.empty()) return {joinMapped(it->second, subdir), {}};
  // With no sub-directory, the module's name taken from the repository address becomes the path
  // under the mapped value.
  auto [module, err] = modulePath(repo);
  if (err) return {"", err};
  return {joinMapped(it->second, module), {}};
}

}  // namespace cw::config
