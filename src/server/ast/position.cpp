// Position conversions through the document text.
#include "server/ast/position.h"

#include <algorithm>
#include <limits>

#include "hcl/syntax/pos.h"

namespace cw::ast {

namespace {

uint32_t clampToUint32(int64_t v) {
  if (v < 0) return 0;
  if (v > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

// HCL positions stop at 2^31-1, past the end of any text the lexer accepts,
// so a clamped line still lies after every node.
int32_t clampToHCL(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

PositionMap::PositionMap(std::string_view text) : text_(text) {
  lineStarts_.push_back(0);
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    lineStarts_.push_back(static_cast<int64_t>(at) + 1);
  }
}

hcl::Pos PositionMap::ToHCL(TextPosition p) const {
  const int32_t line = clampToHCL(static_cast<int64_t>(p.line) + 1);
  if (p.line >= lineStarts_.size()) return hcl::Pos{line, 1, 0};
  int64_t start = lineStarts_[p.line];
  const int64_t end = p.line + 1 < lineStarts_.size() ? lineStarts_[p.line + 1] - 1
                                                      : static_cast<int64_t>(text_.size());
  const int64_t at = std::min<int64_t>(start + p.byte, end);
  // The lexer skips a leading byte order mark without giving it a column.
  if (start == 0 && text_.substr(0, 3) == kByteOrderMark) start = std::min<int64_t>(3, at);
  const std::string_view before =
      text_.substr(static_cast<size_t>(start), static_cast<size_t>(at - start));
  return hcl::Pos{line, hcl::AdvancePos(hcl::Pos{line, 1, 0}, before).column, 0};
}

TextPosition PositionMap::FromHCL(const hcl::Pos& p) const {
  if (p.line < 1) return TextPosition{0, 0};
  const uint32_t line = clampToUint32(p.line - 1);
  if (line >= lineStarts_.size()) return TextPosition{line, clampToUint32(p.column - 1)};
  return TextPosition{line, clampToUint32(p.byte - lineStarts_[line])};
}

TextRange PositionMap::FromHCL(const hcl::Range& r) const {
  return TextRange{FromHCL(r.start), FromHCL(r.end)};
}

hcl::Range TraverseAttrIdentRange(const hcl::Traverser& step) {
  // The name ends the step, and usually follows its dot directly; but blanks, line breaks
  // and comments may stand between the two, so the name is measured back from the end.
  hcl::Range r = step.range;
  const auto nameBytes =
      static_cast<int32_t>(std::min<size_t>(step.name.size(), std::numeric_limits<int32_t>::max()));
  if (r.end.byte - nameBytes <= r.start.byte) {
    r.start.column += 1;
    r.start.byte += 1;
    return r;
  }
  const int32_t nameColumns = hcl::AdvancePos(hcl::Pos{1, 1, 0}, step.name).column - 1;
  r.start = hcl::Pos{r.end.line, r.end.column - nameColumns, r.end.byte - nameBytes};
  return r;
}

}  // namespace cw::ast
