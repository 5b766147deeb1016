// A document's lines as the client counts positions: lines end at "\n" only, and a character
// offset counts UTF-16 code units or bytes, as agreed at initialize. A line's length includes
// a "\r" before its "\n". Counted here independently of the server's own conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lsp/position_encoding.h"
#include "server/lsp/protocol.h"

namespace cw::fuzz {

class DocumentLines {
 public:
  // `text` must be valid UTF-8 (what the protocol delivers) and outlive the lines.
  DocumentLines(std::string_view text, lsp::PositionEncoding encoding);

  // Number of the last line (the count of "\n" bytes).
  uint32_t LastLine() const { return static_cast<uint32_t>(starts_.size() - 1); }
  // Length of a line without its "\n", in the client's units; 0 past the last line.
  uint32_t LineLength(uint32_t line) const;
  // Byte offsets where a line starts and where its "\n" (or the text) ends.
  size_t LineStart(uint32_t line) const { return starts_[line]; }
  size_t LineEnd(uint32_t line) const;
  // The position of the character holding the byte at `offset` (clamped to the text's end).
  lsp::Position PositionOf(size_t offset) const;
  // The byte offset of a position, or nullopt when it lies outside the text or inside a
  // character (between the units of a surrogate pair, or the bytes of a UTF-8 sequence).
  std::optional<size_t> OffsetOf(lsp::Position pos) const;
  // Where the server takes a request position to stand: a position inside a character is
  // that character's start; every other position is itself.
  lsp::Position Snap(lsp::Position pos) const;
  // Both ends inside the text, on character boundaries, and the start not after the end.
  bool Contains(const lsp::Range& range) const;
  // The bytes a range covers, or nullopt when the range is not contained.
  std::optional<std::string_view> Slice(const lsp::Range& range) const;
  // The text with the edits applied, or nullopt when an edit is not contained or two edits
  // overlap (they may come in any order).
  std::optional<std::string> Apply(const std::vector<lsp::TextEdit>& edits) const;

 private:
  // Bytes of the character starting at byte `at`, and the client units of a character of
  // that many bytes.
  size_t charBytes(size_t at) const;
  uint32_t charUnits(size_t bytes) const;

  std::string_view text_;
  lsp::PositionEncoding encoding_;
  std::vector<size_t> starts_;  // byte offset where each line begins
};

}  // namespace cw::fuzz
