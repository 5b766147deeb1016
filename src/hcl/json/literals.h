// Reading JSON string and number tokens as the reference's JSON decoding reads them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw::hcl::json::detail {

// Length of the strictly valid UTF-8 sequence at s[i] (no overlong forms,
// no surrogates, nothing past U+10FFFF), or 0.
size_t StrictRuneLength(std::string_view s, size_t i);

// Checks a String token (quotes included; the closing one may be missing)
// against JSON's string grammar. On success returns true and sets
// `needs_decoding` when the content has escapes or bytes that are not valid
// UTF-8, or blanks follow the closing quote. On failure returns false and
// sets `error_offset` to where the reference's decoder reports the error:
// one past the offending byte, or the token's length when it ends too early.
bool CheckString(std::string_view token, bool& needs_decoding, size_t& error_offset);

// The content of a checked String token with escapes resolved; \u escapes
// combine surrogate pairs, and lone surrogates and each byte of invalid
// UTF-8 become U+FFFD.
std::string DecodeString(std::string_view token);

// True when a Number token is a JSON number the reference accepts: JSON's
// grammar, an exponent that fits in 64 bits, and (unless the number is zero)
// a binary exponent within 32 bits.
bool IsValidNumber(std::string_view token);

// Where a valid Number token's value falls against the reference's floats,
// whose binary exponent is a 32-bit integer: beyond it a value is an
// infinity, below it a zero (of the number's sign).
enum class NumberScale { InRange, Overflow, Underflow };
NumberScale ScaleOfNumber(std::string_view token);

}  // namespace cw::hcl::json::detail
