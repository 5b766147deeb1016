// Path rules shared by the file functions: the base directory, home expansion, relative paths, mode text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hclfuncs/library.h"
#include "platform/file_info.h"

namespace cw::hclfuncs {

// The directory relative paths join to: the option, or "." (the process's
// working directory, left for the file system to resolve) when it is empty.
std::string FileBaseDir(const TerraformOptions& options);

// `path` with a leading "~" replaced by the home directory (the result is
// cleaned); any other path unchanged. nullopt with the reason in *error for
// "~user" ("cannot expand user-specific home dir") or when there is no home
// directory.
std::optional<std::string> ExpandHome(std::string_view path, std::string* error);

// The path a file function opens for the argument `path`: "~" expanded,
// joined to `base` unless absolute, cleaned. nullopt with the message
// "failed to expand ~: REASON" in *error when expansion fails.
std::optional<std::string> ResolveFilePath(std::string_view base, std::string_view path, std::string* error);

// `target` relative to `base` by their text alone (both cleaned first), as
// "x/y", "." or "../x"; nullopt with "Rel: can't make TARGET relative to
// BASE" in *error when one is absolute and the other not, or the way up
// cannot be known (a base with more ".." than the target).
std::optional<std::string> RelativePath(std::string_view base, std::string_view target, std::string* error);

// The ten-or-more character mode text the reference prints for a file
// ("drwxr-xr-x", "Lrwxrwxrwx", "prw-r--r--", "-rw-r--r--"): one letter per
// kind and special bit (d, L, D, p, S, u, g, c, t), "-" when there is
// none, then the nine permission letters.
std::string FileModeText(platform::FileKind kind, unsigned permissions);

}  // namespace cw::hclfuncs
