// Positions in a document's text as the features count them (zero-based line,
// byte within the line), and their conversion to and from HCL positions
// (one-based line, column in grapheme clusters).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "hcl/diag/range.h"
#include "hcl/syntax/traversal.h"

namespace cw::ast {

// A place in a document: zero-based line and byte offset within that line.
// Clients count characters differently; the conversion happens where the
// protocol is spoken, never in the features.
struct TextPosition {
  uint32_t line = 0;
  uint32_t byte = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// A span of a document, end exclusive.
struct TextRange {
  TextPosition start;
  TextPosition end;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Converts positions through the document's text. The two kinds of position
// agree only on ASCII lines: before an accented letter, an emoji or a byte
// order mark, a text position's byte and an HCL column (a cluster)
// differ, and converting one as the other would put answers and rename
// edits beside the names they are about. Lines end at "\n" in both.
class PositionMap {
 public:
  // Keeps a view of `text`, which must outlive the map.
  explicit PositionMap(std::string_view text);

  // The HCL position of a text position: its line plus one and the
  // column of its byte within the line. A character past the end of its
  // line stands for the line's end; a line past the end of the text keeps
  // its number (so it lies after every node) with column 1. Byte offset 0.
  hcl::Pos ToHCL(TextPosition p) const;
  // The text position of an HCL position, from its line and byte offset;
  // unset and out-of-range positions clamp into the 32-bit range.
  TextPosition FromHCL(const hcl::Pos& p) const;
  TextRange FromHCL(const hcl::Range& r) const;

 private:
  std::string_view text_;
  std::vector<int64_t> lineStarts_;  // byte offset of each line's first byte
};

// The range of an attribute step's name alone: the end of the step's range
// (which begins at its dot), as long as the name. Where the name follows the
// dot directly, that is the step's range with the start moved one column and
// one byte right.
hcl::Range TraverseAttrIdentRange(const hcl::Traverser& step);

}  // namespace cw::ast
