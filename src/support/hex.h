// Hexadecimal text of raw bytes, as digests and signatures are shown.
#pragma once

#include <string>
#include <string_view>

namespace cw {

enum class HexCase { Lower, Upper };

// Two hexadecimal digits per byte, high nibble first.
std::string HexEncode(std::string_view bytes, HexCase letters = HexCase::Lower);

}  // namespace cw
