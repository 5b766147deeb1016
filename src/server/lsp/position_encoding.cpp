// Position encodings and conversion of positions through a text.
#include "server/lsp/position_encoding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cw::lsp {
namespace {

// Every protocol position holds its character as a uint32, but the sums below run in uint64 so
// that a past-the-end distance cannot wrap before it is capped here.
constexpr uint64_t kMaxCharacter = std::numeric_limits<uint32_t>::max();

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes of the character that starts with `lead`, as far as the line holds them.
size_t characterBytes(std::string_view line, size_t at) {
  // A lead below 0xC0, ASCII or a stray continuation byte, is one byte on its own. A lead of 0xC0
  // or more takes up to three following continuation bytes, so a malformed or truncated sequence
  // still counts as one character: "\xE2\x82" at the end of a line is two bytes.
  const auto lead = static_cast<unsigned char>(line[at]);
  size_t n = 1;
  if (lead >= 0xC0) {
    while (at + n < line.size() && n < 4 &&
           isContinuation(static_cast<unsigned char>(line[at + n])))
      ++n;
  }
  return n;
}

// Code units of one character in the given encoding.
uint64_t characterUnits(std::string_view line, size_t at, size_t bytes, PositionEncoding enc) {
  // In UTF-16 only a complete four-byte sequence counts as two units. A four-byte emoji gives 2,
  // while a truncated "\xF0\x9F" gives 1.
  if (enc == PositionEncoding::Utf8) return bytes;
  // Four-byte sequences lie outside the Basic Multilingual Plane: a surrogate pair.
  return static_cast<unsigned char>(line[at]) >= 0xF0 && bytes == 4 ? 2 : 1;
}

uint32_t clampCharacter(uint64_t v) { return static_cast<uint32_t>(std::min(v, kMaxCharacter)); }

}  // namespace

std::string_view EncodingName(PositionEncoding encoding) {
  return encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16";
}

// The order in which the client offers encodings does not matter: any "utf-8" entry wins.
PositionEncoding ChoosePositionEncoding(std::span<const std::string> offered) {
  for (const std::string& name : offered) {
    if (name == "utf-8") return PositionEncoding::Utf8;
  }
  return PositionEncoding::Utf16;
}

// Each entry of lineStarts_ is the byte offset of a line's first byte. Empty text still has one
// line at 0, and a text ending in "\n" gets an empty last line after it.
TextPositions::TextPositions(std::string_view text, PositionEncoding encoding)
    : text_(text), encoding_(encoding) {
  lineStarts_.push_back(0);
  const char* const begin = text.data();
  const char* at = begin;
  const char* const end = begin + text.size();
  while (at < end) {
    const void* nl = std::memchr(at, '\n', static_cast<size_t>(end - at));
    if (nl == nullptr) break;
    at = static_cast<const char*>(nl) + 1;
    lineStarts_.push_back(static_cast<size_t>(at - begin));
  }
}

// `index` must be below lineStarts_.size(); both callers check this first.
std::string_view TextPositions::line(uint32_t index) const {
  const size_t start = lineStarts_[index];
  const size_t end = index + 1 < lineStarts_.size() ? lineStarts_[index + 1] - 1 : text_.size();
  return text_.substr(start, end - start);
}

// Walks the line's characters and adds up their units until the next character would pass
// `client.character`, then answers that character's starting byte. In UTF-16, on "a😀b", character
// 2 lies inside the surrogate pair, so 1+2 > 2 and the answer is byte 1; character 3 gives byte 5.
// Past the end, "ab" with character 5 gives byte 2+(5-2) = 5.
Position TextPositions::ToServer(Position client) const {
  if (client.line >= lineStarts_.size()) return client;
  const std::string_view text = line(client.line);
  uint64_t units = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t bytes = characterBytes(text, at);
    const uint64_t width = characterUnits(text, at, bytes, encoding_);
    if (units + width > client.character) return Position{client.line, static_cast<uint32_t>(at)};
    units += width;
    at += bytes;
  }
  return Position{client.line, clampCharacter(at + (client.character - units))};
}

Position TextPositions::ToClient(Position server) const {
  if (server.line >= lineStarts_.size()) return server;
  const std::string_view text = line(server.line);
  uint64_t units = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t bytes = characterBytes(text, at);
    // Stops before any character whose bytes reach past the offset, so an offset inside a sequence
    // maps to that character's start. On "a😀b", byte 3 gives 1 unit and byte 5 gives 3.
    if (at + bytes > server.character) break;
    units += characterUnits(text, at, bytes, encoding_);
    at += bytes;
  }
  // Only when the whole line was walked do the excess bytes carry over, one unit each, which
  // mirrors ToServer.
  if (at == text.size() && server.character > at) units += server.character - at;
  return Position{server.line, clampCharacter(units)};
}

Range TextPositions::ToClient(const Range& server) const {
  return Range{ToClient(server.start), ToClient(server.end)};
}

}  // namespace cw::lsp
