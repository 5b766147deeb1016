// Conversion between `file` URIs and host file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace cw::platform {

// The file name a `file` URI names: its path, percent-decoded, written with
// the style's separators. Under Windows rules the slash in front of a drive
// letter goes ("file:///C:/x" -> "C:\x") and a host gives a UNC name
// ("file://srv/share/x" -> "\\srv\share\x"). Under POSIX rules the path is
// kept as it is, so every POSIX name survives the round trip; a host other
// than "localhost" has no POSIX name. Returns nothing for any other scheme,
// a malformed percent escape, or a decoded NUL byte. Query and fragment are
// ignored.
std::optional<std::string> FileNameFromURI(std::string_view uri, PathStyle style = kHostPathStyle);

// The `file` URI of an absolute file name, percent-encoding every byte that a
// URI path cannot hold literally (blanks, '%', '?', '#', control and
// non-ASCII bytes, ...). FileNameFromURI(URIFromFileName(n)) == n for every absolute
// cleaned name n. A relative name is taken as relative to the root.
std::string URIFromFileName(std::string_view name, PathStyle style = kHostPathStyle);

}  // namespace cw::platform
