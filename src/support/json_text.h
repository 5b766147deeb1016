// JSON string escaping with the conventions of the logs and tools we match byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Appends `s` as the inside of a JSON string (no surrounding quotes): `"`
// and `\` escaped, \n \r \t, other bytes below 0x20 as \u00XX, `<` `>` `&`
// as \u003c \u003e \u0026, U+2028 and U+2029 escaped, each invalid UTF-8
// byte as \ufffd.
void AppendJSONStringContent(std::string& out, std::string_view s);

}  // namespace cw
