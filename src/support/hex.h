// Hexadecimal text of raw bytes, as digests and signatures are shown, and the value of one hexadecimal digit.
#pragma once

#include <string>
#include <string_view>

namespace cw {

enum class HexCase { Lower, Upper };

// Two hexadecimal digits per byte, high nibble first.
std::string HexEncode(std::string_view bytes, HexCase letters = HexCase::Lower);

// The value of one hexadecimal digit (either letter case), or -1 for any
// other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace cw
