// Base64 in the standard alphabet, with the decoding rules of each format spelled out by the caller.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

// Whether a final group of two or three symbols is filled out with '='.
enum class Base64Padding {
  Required,   // the text is whole groups of four; '=' closes a short last group
  Forbidden,  // no '=' anywhere; the last group may be two or three symbols
  Optional,   // either of the two forms above
};

// What a decoder accepts besides the alphabet itself.
struct Base64Rules {
  Base64Padding padding = Base64Padding::Required;
  // "\r" and "\n" are skipped wherever they appear (line-wrapped text);
  // otherwise they are invalid like any other character outside the alphabet.
  bool skipLineBreaks = false;
  // The unused low bits of a short last group must be zero, so that every
  // byte string has exactly one encoding; otherwise they are dropped.
  bool canonicalTrailingBits = false;
};

// Standard base64 of `bytes`, padded with '='.
std::string Base64Encode(std::string_view bytes);

// The bytes `text` encodes under `rules`; nullopt when it breaks them.
// On failure `error_offset`, when given, receives a byte offset into `text`:
// the offending character, the start of an incomplete final group, the
// input length when padding is cut short, or the symbol carrying non-zero
// trailing bits.
std::optional<std::string> Base64Decode(std::string_view text, const Base64Rules& rules,
                                        size_t* error_offset = nullptr);

}  // namespace cw
