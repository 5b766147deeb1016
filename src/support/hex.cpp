// Hexadecimal encoding by table.
#include "support/hex.h"

namespace cw {

// Each input byte becomes exactly two characters, so reserving twice the input size avoids any
// regrowth.
std::string HexEncode(std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Reading bytes as unsigned char keeps values from 0x80 to 0xff positive, so `b >> 4` always
  // indexes 0 to 15.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out;
}

}  // namespace cw
