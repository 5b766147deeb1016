// Positions counted in the client's encoding against byte offsets, on lines with accents,
// CJK characters and characters outside the Basic Multilingual Plane.
#include "server/lsp/position_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cw::lsp {
namespace {

// "é" is 2 bytes and 1 UTF-16 unit, "日" 3 bytes and 1 unit, "😀" 4 bytes and 2 units.
const std::string kText =
    "a = 1\n"              // 0: ASCII
    "x = \"héllo\"\n"      // 1
    "y = \"日本\"\r\n"     // 2: CRLF, the "\r" is the line's last character
    "z = \"😀${local.b}\""  // 3: no final line feed
    ;

TEST(PositionEncoding, ChosenFromWhatTheClientOffers) {
  struct Case {
    std::vector<std::string> offered;
    PositionEncoding want;
  };
  const std::vector<Case> cases = {
      {{}, PositionEncoding::Utf16},
      {{"utf-16"}, PositionEncoding::Utf16},
      {{"utf-32", "utf-16"}, PositionEncoding::Utf16},
      {{"utf-16", "utf-8"}, PositionEncoding::Utf8},
      {{"utf-8"}, PositionEncoding::Utf8},
      {{"UTF-8"}, PositionEncoding::Utf16},  // the protocol's names are lower case
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChoosePositionEncoding(c.offered), c.want);
  }
  EXPECT_EQ(EncodingName(PositionEncoding::Utf8), "utf-8");
  EXPECT_EQ(EncodingName(PositionEncoding::Utf16), "utf-16");
}

struct Case {
  const char* name;
  Position server;  // line and byte offset
  Position utf16;
};

TEST(PositionEncoding, Utf16UnitsAndBytesConvertBothWays) {
  const std::vector<Case> cases = {
      {"ASCII line", {0, 4}, {0, 4}},
      {"before the accent", {1, 6}, {1, 6}},
      {"after the accent", {1, 8}, {1, 7}},
      {"end of the accented line", {1, 12}, {1, 11}},
      {"after one CJK character", {2, 8}, {2, 6}},
      {"after two CJK characters", {2, 11}, {2, 7}},
      {"the carriage return is a character", {2, 13}, {2, 9}},
      {"after the emoji: a surrogate pair", {3, 9}, {3, 7}},
      {"the name after the emoji", {3, 17}, {3, 15}},
      {"end of the last line", {3, 20}, {3, 18}},
      {"past the end of a line keeps its distance", {1, 20}, {1, 19}},
      {"line past the end of the text is left alone", {9, 30}, {9, 30}},
  };
  const TextPositions utf16(kText, PositionEncoding::Utf16);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16.ToClient(c.server), c.utf16);
    EXPECT_EQ(utf16.ToServer(c.utf16), c.server);
  }
}

TEST(PositionEncoding, PositionInsideACharacterStandsForItsStart) {
  const TextPositions utf16(kText, PositionEncoding::Utf16);
  // Between the two units of the emoji's surrogate pair.
  EXPECT_EQ(utf16.ToServer({3, 6}), (Position{3, 5}));
  const TextPositions utf8(kText, PositionEncoding::Utf8);
  EXPECT_EQ(utf8.ToServer({1, 7}), (Position{1, 6}));  // the second byte of "é"
  EXPECT_EQ(utf8.ToServer({3, 8}), (Position{3, 5}));  // the last byte of the emoji
  EXPECT_EQ(utf8.ToClient(Position{3, 7}), (Position{3, 5}));
}

TEST(PositionEncoding, Utf8CountsBytesOnCharacterBoundaries) {
  const TextPositions utf8(kText, PositionEncoding::Utf8);
  for (Position p :
       {Position{1, 8}, Position{2, 11}, Position{3, 17}, Position{3, 40}, Position{7, 1}}) {
    EXPECT_EQ(utf8.ToServer(p), p);
    EXPECT_EQ(utf8.ToClient(p), p);
  }
}

TEST(PositionEncoding, EveryBoundaryRoundTripsAndExtremesDoNotOverflow) {
  for (PositionEncoding enc : {PositionEncoding::Utf16, PositionEncoding::Utf8}) {
    const TextPositions positions(kText, enc);
    for (uint32_t line = 0; line < 4; ++line) {
      for (uint32_t unit = 0; unit < 25; ++unit) {
        const Position server = positions.ToServer({line, unit});
        EXPECT_EQ(positions.ToServer(positions.ToClient(Position{server})), server);
      }
    }
    const Position far{3, 0xFFFFFFFFu};
    EXPECT_EQ(positions.ToClient(positions.ToServer(far)).line, 3u);
  }
  // Bytes that are not UTF-8 still convert: a malformed sequence is one character.
  const TextPositions broken("\xFF\x80\xE6x", PositionEncoding::Utf16);
  EXPECT_EQ(broken.ToClient(Position{0, 4}), (Position{0, 3}));
  EXPECT_EQ(broken.ToServer({0, 3}), (Position{0, 4}));
}

}  // namespace
}  // namespace cw::lsp
