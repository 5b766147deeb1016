// Path rules shared by the file functions, lexical except for the home directory lookup.
#include "hclfuncs/filesystem_support.h"

#include "platform/path.h"
#include "platform/process_dirs.h"

namespace cw::hclfuncs {

std::string FileBaseDir(const TerraformOptions& options) {
  return options.base_dir.empty() ? std::string(".") : options.base_dir;
}

std::optional<std::string> ExpandHome(std::string_view path, std::string* error) {
  // Only a leading tilde is expanded; an empty path, or one with a tilde elsewhere such as "a/~",
  // comes back unchanged.
  if (path.empty() || path[0] != '~') return std::string(path);
  // A tilde followed by anything but a slash or backslash, as in "~alice/x", is refused, while a
  // lone "~" passes through to the lookup.
  if (path.size() > 1 && path[1] != '/' && path[1] != '\\') {
    *error = "cannot expand user-specific home dir";
    return std::nullopt;
  }
  std::optional<std::string> home = platform::HomeDirectory();
  if (!home) {
    *error = "blank output when reading home directory";
    return std::nullopt;
  }
  // Dropping the tilde leaves "/x" from "~/x" (or nothing from "~"), and that tail is joined onto
  // the home directory.
  return platform::Join(*home, path.substr(1));
}

std::optional<std::string> ResolveFilePath(std::string_view base, std::string_view path, std::string* error) {
  std::string reason;
  std::optional<std::string> expanded = ExpandHome(path, &reason);
  if (!expanded) {
    *error = "failed to expand ~: " + reason;
    return std::nullopt;
  }
  // Relative results are joined to base; absolute ones are only cleaned, and base plays no part in
  // them.
  if (!platform::IsAbs(*expanded)) return platform::Join(base, *expanded);
  return platform::Clean(*expanded);
}

std::optional<std::string> RelativePath(std::string_view basePath, std::string_view targetPath, std::string* error) {
  const char sep = platform::Separator();
  auto cannot = [&] {
    *error = "Rel: can't make " + std::string(targetPath) + " relative to " + std::string(basePath);
    return std::nullopt;
  };
  std::string base = platform::Clean(basePath);
  std::string targ = platform::Clean(targetPath);
  if (targ == base) return std::string(".");
  // A base of "." contributes no elements, so the walk below ends at once and the whole target is
  // returned, e.g. base "." and target "x" give "x".
  if (base == ".") base.clear();
  const bool baseRooted = !base.empty() && base[0] == sep;
  const bool targRooted = !targ.empty() && targ[0] == sep;
  // A rooted path and an unrooted one have no relation that text alone can give.
  if (baseRooted != targRooted) return cannot();
  // Walk both to their first differing elements.
  size_t bl = base.size(), tl = targ.size();
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  // Each pass compares one element of each path (the text up to the next separator); b0 and t0
  // stop at the first differing elements, e.g. base "a/b" and target "a/c/d" match "a" and then
  // stop at "b" and "c".
  for (;;) {
    while (bi < bl && base[bi] != sep) ++bi;
    while (ti < tl && targ[ti] != sep) ++ti;
    if (std::string_view(targ).substr(t0, ti - t0) != std::string_view(base).substr(b0, bi - b0)) break;
    if (bi < bl) ++bi;
    if (ti < tl) ++ti;
    b0 = bi;
    t0 = ti;
    if (b0 >= bl && t0 >= tl) break;
  }
  // Going up past an unmatched ".." of the base would need to know which directory it names, which
  // text alone cannot tell.
  if (std::string_view(base).substr(b0, bi - b0) == "..") return cannot();
  if (b0 != bl) {
    // Elements of the base remain: go up past each of them, then down.
    std::string out = "..";
    // Each separator left in the rest of the base adds another ".."; base "a/b" against target
    // "a/c/d" leaves "b", giving "..", then "../c/d".
    for (size_t i = b0; i < bl; ++i) {
      if (base[i] == sep) {
        out.push_back(sep);
        out += "..";
      }
    }
    if (t0 != tl) {
      out.push_back(sep);
      out.append(targ, t0, std::string::npos);
    }
    return out;
  }
  // The base was used up, so what is left of the target is the answer: base "a" and target "a/b/c"
  // give "b/c".
  return targ.substr(t0);
}

std::string FileModeText(platform::FileKind kind, unsigned permissions) {
  using platform::FileKind;
  std::string out;
  // Letters accumulate in this fixed order, so a setuid directory starts "du" and a character
  // device gets both "D" and "c".
  if (kind == FileKind::Directory) out.push_back('d');
  if (kind == FileKind::Symlink) out.push_back('L');
  if (kind == FileKind::BlockDevice || kind == FileKind::CharDevice) out.push_back('D');
  if (kind == FileKind::NamedPipe) out.push_back('p');
  if (kind == FileKind::Socket) out.push_back('S');
  if (permissions & 04000u) out.push_back('u');
  if (permissions & 02000u) out.push_back('g');
  if (kind == FileKind::CharDevice) out.push_back('c');
  if (permissions & 01000u) out.push_back('t');
  if (kind == FileKind::Other) out.push_back('?');
  if (out.empty()) out.push_back('-');
  static constexpr char kLetters[] = "rwxrwxrwx";
  // Bit 0400 maps to the first 'r' and bit 01 to the last 'x', so 0644 yields "rw-r--r--".
  for (int i = 0; i < 9; ++i) out.push_back((permissions & (1u << (8 - i))) ? kLetters[i] : '-');
  return out;
}

}  // namespace cw::hclfuncs
