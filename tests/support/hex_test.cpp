// Hexadecimal text of raw bytes in both letter cases.
#include "support/hex.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(HexEncode, EveryNibbleInBothCases) {
  const std::string bytes("\x00\x0f\x10\x7f\x80\xa5\xff", 7);
  EXPECT_EQ(HexEncode(bytes), "000f107f80a5ff");
  EXPECT_EQ(HexEncode(bytes, HexCase::Upper), "000F107F80A5FF");
  EXPECT_EQ(HexEncode(""), "");
}

}  // namespace
}  // namespace cw
