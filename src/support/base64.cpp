// One group of four symbols at a time, so that padding, line breaks and trailing bits are judged where they occur.
#include "support/base64.h"

#include <cstdint>

namespace cw {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Whether the last of `count` symbols (two or three) leaves only zero bits
// beyond the bytes it completes.
bool trailingBitsZero(const int (&symbols)[4], int count) {
  if (count == 2) return (symbols[1] & 0xf) == 0;
  if (count == 3) return (symbols[2] & 0x3) == 0;
  return true;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text, const Base64Rules& rules, size_t* error_offset) {
  auto fail = [&](size_t at) -> std::optional<std::string> {
    if (error_offset) *error_offset = at;
    return std::nullopt;
  };
  auto skipBreaks = [&](size_t& at) {
    while (rules.skipLineBreaks && at < text.size() && isLineBreak(text[at])) ++at;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  size_t si = 0;
  while (true) {
    int s[4] = {0, 0, 0, 0};
    size_t at[4] = {0, 0, 0, 0};
    int len = 4;
    bool end = false;
    for (int j = 0; j < 4; ++j) {
      if (si == text.size()) {
        if (j == 0) return out;
        // A single symbol cannot hold a byte; two or three may end the text
        // only when padding is not required.
        if (j == 1 || rules.padding == Base64Padding::Required) return fail(si - static_cast<size_t>(j));
        len = j;
        end = true;
        break;
      }
      char in = text[si++];
      int v = sextet(in);
      if (v >= 0) {
        s[j] = v;
        at[j] = si - 1;
        continue;
      }
      if (rules.skipLineBreaks && isLineBreak(in)) {
        --j;
        continue;
      }
      if (in != '=' || j < 2 || rules.padding == Base64Padding::Forbidden) return fail(si - 1);
      if (j == 2) {
        skipBreaks(si);
        if (si == text.size()) return fail(text.size());
        if (text[si] != '=') return fail(si - 1);
        ++si;
      }
      // Padding closes the text: nothing but line breaks may follow it.
      skipBreaks(si);
      if (si < text.size()) return fail(si);
      len = j;
      end = true;
      break;
    }
    if (rules.canonicalTrailingBits && !trailingBitsZero(s, len)) return fail(at[len - 1]);
    uint32_t v = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
    out += char(v >> 16);
    if (len > 2) out += char((v >> 8) & 0xff);
    if (len > 3) out += char(v & 0xff);
    if (end) return out;
  }
}

}  // namespace cw
