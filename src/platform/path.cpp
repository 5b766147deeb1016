// Lexical path operations; no file-system access.
#include "platform/path.h"

#include <vector>

namespace cw::platform {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only ASCII letters fold, so non-ASCII bytes must match exactly even under Windows rules.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Element equality under the style's rules: Windows ignores ASCII case.
bool sameElement(std::string_view a, std::string_view b, PathStyle style) {
  if (style != PathStyle::Windows) return a == b;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

char Separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

bool IsSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// For example, "C:\x" gives "C:" and "\\host\share\dir" gives "\\host\share"; POSIX paths never
// have a volume.
std::string_view VolumeName(std::string_view path, PathStyle style) {
  if (style != PathStyle::Windows) return {};
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) return path.substr(0, 2);
  // UNC: two separators, a host, a separator, a share.
  if (path.size() >= 5 && IsSeparator(path[0], style) && IsSeparator(path[1], style) &&
      !IsSeparator(path[2], style) && path[2] != '.') {
    size_t i = 3;
    while (i < path.size() && !IsSeparator(path[i], style)) ++i;
    // There is no share when the host reaches the end, is followed by a lone trailing separator,
    // or by a second separator. For example, "\\host\" gives empty.
    if (i + 1 >= path.size() || IsSeparator(path[i + 1], style)) return {};
    size_t j = i + 1;
    while (j < path.size() && !IsSeparator(path[j], style)) ++j;
    // The share runs to the next separator or the end: "\\h\s\x" gives "\\h\s".
    return path.substr(0, j);
  }
  return {};
}

// "C:\foo" is absolute, while the drive-relative "C:foo" and a Windows path starting with a single
// '/' are not.
bool IsAbs(std::string_view path, PathStyle style) {
  if (style == PathStyle::Posix) return !path.empty() && path[0] == '/';
  std::string_view vol = VolumeName(path, style);
  if (vol.empty()) return false;
  if (vol.size() > 2) return true;  // UNC paths are always absolute.
  return path.size() > 2 && IsSeparator(path[2], style);
}

std::string Clean(std::string_view path, PathStyle style) {
  const char sep = Separator(style);
  std::string_view vol = VolumeName(path, style);
  std::string_view rest = path.substr(vol.size());
  std::string out;
  // Volume separators are rewritten too, so "//h/s" becomes "\\h\s".
  for (char c : vol) out.push_back(IsSeparator(c, style) ? sep : c);
  if (rest.empty()) {
    // A UNC volume alone is its own root; a bare drive means its current directory.
    if (vol.size() > 2) out.push_back(sep);
    if (vol.size() == 2) out.push_back('.');
    return out.empty() ? "." : out;
  }
  const bool rooted = IsSeparator(rest[0], style);
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i], style)) ++i;
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j], style)) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j;
    if (part.empty() || part == ".") continue;
    // ".." cancels the last real element. Under a root it is dropped, so "/../a" gives "/a"; in a
    // relative path it is kept, so "a/../../b" gives "../b".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  if (rooted) out.push_back(sep);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(sep);
    out.append(parts[k]);
  }
  if (out.empty()) return ".";
  // When everything after a drive folds away, the current directory is named explicitly: "C:a\.."
  // gives "C:.".
  if (out.size() == vol.size()) out.push_back('.');  // "C:" + "" -> "C:."
  return out;
}

std::string Join(std::string_view a, std::string_view b, PathStyle style) {
  // Two empty inputs give an empty string, not "."; one empty input just cleans the other.
  if (a.empty()) return b.empty() ? std::string() : Clean(b, style);
  if (b.empty()) return Clean(a, style);
  std::string s(a);
  s.push_back(Separator(style));
  s.append(b);
  return Clean(s, style);
}

// a and b are joined uncleaned, then Clean runs once via the two-part Join; empty parts are
// skipped, so ("", "", "x") gives "x".
std::string Join(std::string_view a, std::string_view b, std::string_view c, PathStyle style) {
  std::string ab;
  if (!a.empty() && !b.empty()) {
    ab = std::string(a) + Separator(style) + std::string(b);
  } else {
    ab = std::string(a.empty() ? b : a);
  }
  return Join(ab, c, style);
}

// For example, "/a/b/" gives "b", "///" gives "/", and "C:\" loses its separator and volume,
// leaving "\".
std::string Base(std::string_view path, PathStyle style) {
  if (path.empty()) return ".";
  while (!path.empty() && IsSeparator(path.back(), style)) path.remove_suffix(1);
  path = path.substr(VolumeName(path, style).size());
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1], style)) --i;
  path = path.substr(i);
  if (path.empty()) return std::string(1, Separator(style));
  return std::string(path);
}

// The cut falls just after the last separator: "a/b" cleans "a/" to "a", "b" cleans "" to ".", and
// "C:b" gives "C:.".
std::string Dir(std::string_view path, PathStyle style) {
  std::string_view vol = VolumeName(path, style);
  size_t i = path.size();
  while (i > vol.size() && !IsSeparator(path[i - 1], style)) --i;
  std::string dir = Clean(path.substr(vol.size(), i - vol.size()), style);
  return std::string(vol) + dir;
}

std::optional<std::string> Rel(std::string_view basePath, std::string_view targetPath, PathStyle style) {
  const std::string_view baseVol = VolumeName(basePath, style), targVol = VolumeName(targetPath, style);
  const std::string baseClean = Clean(basePath, style), targClean = Clean(targetPath, style);
  // Paths that are equal after cleaning, including their volumes (case-blind on Windows), need no
  // steps.
  if (sameElement(baseClean, targClean, style)) return ".";
  std::string_view base = std::string_view(baseClean).substr(baseVol.size());
  std::string_view targ = std::string_view(targClean).substr(targVol.size());
  const char sep = Separator(style);
  std::string uncRoot(1, sep);
  // A relative base of "." becomes empty, so every target element counts as below it.
  if (base == ".") {
    base = {};
  } else if (base.empty() && baseVol.size() > 2) {
    base = uncRoot;  // the root of a UNC share
  }
  const bool baseRooted = !base.empty() && base[0] == sep, targRooted = !targ.empty() && targ[0] == sep;
  // For example, "/a" against "b", or "C:\a" against "D:\a", has no relative path.
  if (baseRooted != targRooted || !sameElement(baseVol, targVol, style)) return std::nullopt;
  // Walk both to their first differing elements.
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  for (;;) {
    while (bi < base.size() && base[bi] != sep) ++bi;
    while (ti < targ.size() && targ[ti] != sep) ++ti;
    // For rooted paths the first elements are both empty (before the leading separator) and match.
    // Fully equal paths never reach this loop, so one side always differs eventually.
    if (!sameElement(targ.substr(t0, ti - t0), base.substr(b0, bi - b0), style)) break;
    if (bi < base.size()) ++bi;
    if (ti < targ.size()) ++ti;
    b0 = bi;
    t0 = ti;
  }
  // A base that still has ".." to go lies in an unknown directory that cannot be climbed out of,
  // e.g. base "../a" against target "b".
  if (base.substr(b0, bi - b0) == "..") return std::nullopt;
  // The base is fully matched, so the rest of the target is the answer: base "a" with target
  // "a/b/c" gives "b/c".
  if (b0 == base.size()) return std::string(targ.substr(t0));
  // Base elements are left: climb out of each before going down.
  std::string out = "..";
  // Each remaining base element costs one "..": base "a/b/c" with target "a/x" leaves "b/c",
  // giving "../.." and then "../../x".
  for (char c : base.substr(b0)) {
    if (c == sep) (out += sep) += "..";
  }
  if (t0 != targ.size()) (out += sep) += targ.substr(t0);
  return out;
}

}  // namespace cw::platform
