// A document's lines as the server counts positions: lines end at "\n" only and a character
// is a byte offset into its line, so a line's length includes a "\r" before its "\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lsp/protocol.h"

namespace cw::fuzz {

class DocumentLines {
 public:
  explicit DocumentLines(std::string_view text);

  // Number of the last line (the count of "\n" bytes).
  uint32_t LastLine() const { return static_cast<uint32_t>(starts_.size() - 1); }
  // Byte length of a line without its "\n"; 0 past the last line.
  uint32_t LineLength(uint32_t line) const;
  // The position of a byte offset (clamped to the text's end).
  lsp::Position PositionOf(size_t offset) const;
  // The byte offset of a position, or nullopt when it lies outside the text.
  std::optional<size_t> OffsetOf(lsp::Position pos) const;
  // Both ends inside the text and the start not after the end.
  bool Contains(const lsp::Range& range) const;
  // The bytes a range covers, or nullopt when the range is not inside the text.
  std::optional<std::string_view> Slice(const lsp::Range& range) const;
  // The text with the edits applied, or nullopt when an edit lies outside the text or two
  // edits overlap (they may come in any order).
  std::optional<std::string> Apply(const std::vector<lsp::TextEdit>& edits) const;

 private:
  std::string_view text_;
  std::vector<size_t> starts_;  // byte offset where each line begins
};

}  // namespace cw::fuzz
