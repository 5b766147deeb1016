// Lexical file-path operations for POSIX and Windows path rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::platform {

// Which rules a path follows. Windows paths accept both '\' and '/' as
// separators and may start with a drive letter ("C:") or a UNC host
// ("\\host\share"); they are written back with '\'.
enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
#endif

// The preferred separator of a style.
char Separator(PathStyle style = kHostPathStyle);

// True for every byte that separates path elements under the style.
bool IsSeparator(char c, PathStyle style = kHostPathStyle);

// The volume prefix of a Windows path ("C:" or "\\host\share"); empty for
// POSIX paths and for Windows paths without one.
std::string_view VolumeName(std::string_view path, PathStyle style = kHostPathStyle);

// True when the path is absolute (a POSIX path starting with '/', a Windows
// path with a drive letter followed by a separator, or a UNC path).
bool IsAbs(std::string_view path, PathStyle style = kHostPathStyle);

// The shortest lexically equivalent path: repeated separators collapse, "."
// elements go, ".." folds into the element before it (never above the root),
// separators become the style's own. An empty path gives ".".
std::string Clean(std::string_view path, PathStyle style = kHostPathStyle);

// Joins non-empty elements with the separator and cleans the result.
std::string Join(std::string_view a, std::string_view b, PathStyle style = kHostPathStyle);
std::string Join(std::string_view a, std::string_view b, std::string_view c,
                 PathStyle style = kHostPathStyle);

// The last element (trailing separators ignored); "." for an empty path and
// the separator for a root.
std::string Base(std::string_view path, PathStyle style = kHostPathStyle);

// Everything but the last element, cleaned; "." when there is no directory.
std::string Dir(std::string_view path, PathStyle style = kHostPathStyle);

// The path that leads from `base` to `target` lexically (both cleaned
// first): "." when they are the same, ".." steps up then elements down
// otherwise. nullopt when there is no such path: one is absolute and the
// other not, the volumes differ, or `base` climbs above `target` with "..".
// Windows paths compare their elements without regard to case.
std::optional<std::string> Rel(std::string_view base, std::string_view target, PathStyle style = kHostPathStyle);

}  // namespace cw::platform
