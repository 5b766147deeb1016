// Identifier character classes for the lexer, fixed to one Unicode version.
#pragma once

#include <cstdint>

namespace cw::hcl {

// Whether a non-ASCII code point may start / continue an identifier, per the
// ID_Start / ID_Continue properties of Unicode 9.0. Identifier rules follow
// that version rather than the newest one so that a letter added later is
// an invalid character here exactly as in the reference implementation.
bool IsUnicodeIDStart(int32_t cp);
bool IsUnicodeIDContinue(int32_t cp);

}  // namespace cw::hcl
