// Reading JSON text into a value as jsondecode does.
#pragma once

#include <string>
#include <string_view>

#include "hcl/value/value.h"

namespace cw::hclfuncs {

// The value of a JSON document: objects become objects, arrays tuples,
// numbers exact 512-bit numbers, null a null of the dynamic type. Errors
// carry the reference's texts ("EOF", "unexpected EOF", "invalid character
// 'x' looking for beginning of value", "extraneous data after JSON object",
// ...). Closing brackets after the document are ignored, as the reference's
// token reader ignores them.
hcl::Result<hcl::Value, std::string> DecodeJson(std::string_view text);

}  // namespace cw::hclfuncs
