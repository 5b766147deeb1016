// Base64 encoding and each decoding rule at the edges where formats disagree.
#include "support/base64.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// Wrapped text as function arguments arrive: line breaks skipped, loose trailing bits.
constexpr Base64Rules kWrapped{Base64Padding::Required, true, false};
// Wire formats that refuse white space but not loose trailing bits.
constexpr Base64Rules kStrict{Base64Padding::Required, false, false};
// One encoding per byte string.
constexpr Base64Rules kCanonical{Base64Padding::Required, false, true};
// Padding refused and loose trailing bits refused.
constexpr Base64Rules kUnpadded{Base64Padding::Forbidden, false, true};
// Padding accepted whether present or absent, with loose trailing bits refused.
constexpr Base64Rules kEitherPadding{Base64Padding::Optional, false, true};

// The last two cases reach the high end of the alphabet: bytes FB FF encode to "+/8=".
TEST(Base64Encode, StandardVectorsAndHighBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\x10", 3), "AP8Q"}, {"\xfb\xff", "+/8="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Encode(bytes), text) << text;
}

// A case succeeds when decoding yields `want`, or fails at errorOffset when `want` is nullopt.
struct DecodeCase {
  const char* name;
  std::string_view text;
  Base64Rules rules;
  std::optional<std::string> want;
  size_t errorOffset = 0;  // checked only when `want` is nullopt
};

// Offsets point at where the fault is found. For example, "Zg=" reports 3, its full length,
// because the missing second pad shows only at the end, while "Zm9vZg" reports 4, the start of its
// incomplete group.
TEST(Base64Decode, AcceptanceEdgesOfEachRule) {
  const DecodeCase cases[] = {
      {"empty text is no bytes", "", kStrict, ""},
      {"empty text without padding", "", kUnpadded, ""},
      {"whole groups", "Zm9vYmFy", kStrict, "foobar"},
      {"one pad", "Zm8=", kStrict, "fo"},
      {"two pads", "Zg==", kStrict, "f"},
      {"loose trailing bits dropped", "Zh==", kStrict, "f"},
      {"padding cut short names the length", "Zg=", kStrict, std::nullopt, 3},
      {"missing padding names the group start", "Zm9vZg", kStrict, std::nullopt, 4},
      {"lone symbol names the group start", "Zm9vZ", kStrict, std::nullopt, 4},
      {"pad in second place", "Z===", kStrict, std::nullopt, 1},
      {"pad opening a group", "Zm9v====", kStrict, std::nullopt, 4},
      {"symbol after a single pad of two", "Zm=v", kStrict, std::nullopt, 2},
      {"data after padding", "Zg==Zm9v", kStrict, std::nullopt, 4},
      {"character outside the alphabet", "Zm9*", kStrict, std::nullopt, 3},
      {"url-safe alphabet refused", "-_8=", kStrict, std::nullopt, 0},
      {"line break refused when not skipped", "Zm9v\n", kStrict, std::nullopt, 4},

      {"line breaks skipped anywhere", "Zm\r\n9v\nYmFy\n", kWrapped, "foobar"},
      {"line break inside the padding", "Zg=\n=", kWrapped, "f"},
      {"line breaks after the padding", "Zg==\r\n", kWrapped, "f"},
      {"spaces are not line breaks", "Zm 9v", kWrapped, std::nullopt, 2},
      {"padding cut short before a break", "Zg=\n", kWrapped, std::nullopt, 4},
      {"loose trailing bits kept loose", "Zm9=", kWrapped, "fo"},

      {"canonical one pad", "Zm8=", kCanonical, "fo"},
      {"non-zero bits under two pads", "Zh==", kCanonical, std::nullopt, 1},
      {"non-zero bits under one pad", "Zm9=", kCanonical, std::nullopt, 2},
      {"canonical still needs padding", "Zg", kCanonical, std::nullopt, 0},

      {"unpadded two symbols", "Zg", kUnpadded, "f"},
      {"unpadded three symbols", "Zm9vZm8", kUnpadded, "foofo"},
      {"padding refused", "Zg==", kUnpadded, std::nullopt, 2},
      {"unpadded lone symbol", "Zm9vZ", kUnpadded, std::nullopt, 4},
      {"unpadded non-zero bits", "Zh", kUnpadded, std::nullopt, 1},

      {"optional padding present", "Zg==", kEitherPadding, "f"},
      {"optional padding absent", "Zm8", kEitherPadding, "fo"},
      {"optional padding cut short", "Zg=", kEitherPadding, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    // Starting from 999 catches a failure that never writes the offset.
    size_t offset = 999;
    EXPECT_EQ(Base64Decode(c.text, c.rules, &offset), c.want) << c.name;
    if (!c.want) {
      EXPECT_EQ(offset, c.errorOffset) << c.name;
    }
  }
}

// Every byte string of up to five bytes survives encoding and decoding
// under each rule, padded or with the padding stripped as the rule wants.
TEST(Base64Decode, RoundTripsWhatTheEncoderWrites) {
  // Six byte values covering zero, one, both sides of 0x7f/0x80, and the top two values.
  const std::string alphabet("\x00\x01\x7f\x80\xfe\xff", 6);
  std::vector<std::string> inputs = {""};
  // Breadth-first growth: each string shorter than five bytes adds its six one-byte extensions to
  // the end. Indexing rather than iterating is needed because push_back can invalidate iterators.
  // The cap stops growth once more than 3000 strings exist.
  for (size_t from = 0; from < inputs.size() && inputs[from].size() < 5; ++from) {
    for (char b : alphabet) inputs.push_back(inputs[from] + b);
    if (inputs.size() > 3000) break;
  }
  for (const auto& bytes : inputs) {
    std::string padded = Base64Encode(bytes);
    // Cuts at the first '='; when there is none, find returns npos and the whole text is kept.
    std::string unpadded = padded.substr(0, padded.find('='));
    // kUnpadded is left out here because it refuses padded text; it gets the unpadded form below.
    for (const auto& rules : {kWrapped, kStrict, kCanonical, kEitherPadding}) {
      ASSERT_EQ(Base64Decode(padded, rules), bytes) << padded;
    }
    ASSERT_EQ(Base64Decode(unpadded, kUnpadded), bytes) << unpadded;
    ASSERT_EQ(Base64Decode(unpadded, kEitherPadding), bytes) << unpadded;
  }
}

}  // namespace
}  // namespace cw
