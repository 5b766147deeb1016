// Positions and edits counted the way the client counts them.
#include "document_lines.h"

#include <algorithm>

namespace cw::fuzz {

// starts_ holds the offset where each line begins. For example, "a\nb" gives {0, 2}, and a
// trailing newline adds a final empty line.
DocumentLines::DocumentLines(std::string_view text, lsp::PositionEncoding encoding)
    : text_(text), encoding_(encoding) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
}

// The width comes from the lead byte alone: one byte below 0x80, two below 0xE0, three below 0xF0,
// and four otherwise. Continuation bytes are not examined.
size_t DocumentLines::charBytes(size_t at) const {
  const auto lead = static_cast<unsigned char>(text_[at]);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Under UTF-8 a character counts its bytes. Otherwise a four-byte character counts 2 units and any
// shorter one counts 1, as UTF-16 counts them.
uint32_t DocumentLines::charUnits(size_t bytes) const {
  if (encoding_ == lsp::PositionEncoding::Utf8) return static_cast<uint32_t>(bytes);
  return bytes == 4 ? 2 : 1;
}

// The newline is excluded, and the last line runs to the end of the text.
size_t DocumentLines::LineEnd(uint32_t line) const {
  return line == LastLine() ? text_.size() : starts_[line + 1] - 1;
}

uint32_t DocumentLines::LineLength(uint32_t line) const {
  if (line > LastLine()) return 0;
  uint32_t units = 0;
  for (size_t at = starts_[line], end = LineEnd(line); at < end;) {
    const size_t bytes = charBytes(at);
    units += charUnits(bytes);
    at += bytes;
  }
  return units;
}

// The offset is clamped to the text. upper_bound finds the first line start after it, and a
// character the offset cuts into is not counted.
lsp::Position DocumentLines::PositionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<uint32_t>(next - starts_.begin() - 1);
  uint32_t units = 0;
  for (size_t at = starts_[line]; at < offset;) {
    const size_t bytes = charBytes(at);
    if (at + bytes > offset) break;
    units += charUnits(bytes);
    at += bytes;
  }
  return lsp::Position{line, units};
}

// The result is empty when the line is below the text, when the position lies past the line's end,
// or when it falls inside a character. For example, under UTF-16, character 1 after a four-byte
// character overshoots to 2.
std::optional<size_t> DocumentLines::OffsetOf(lsp::Position pos) const {
  if (pos.line > LastLine()) return std::nullopt;
  uint32_t units = 0;
  size_t at = starts_[pos.line];
  const size_t end = LineEnd(pos.line);
  while (units < pos.character && at < end) {
    const size_t bytes = charBytes(at);
    units += charUnits(bytes);
    at += bytes;
  }
  if (units != pos.character) return std::nullopt;
  return at;
}

// A position inside a character moves back to that character's start. Positions at or past the
// line end, or below the last line, are returned unchanged.
lsp::Position DocumentLines::Snap(lsp::Position pos) const {
  if (pos.line > LastLine()) return pos;
  uint32_t units = 0;
  for (size_t at = starts_[pos.line], end = LineEnd(pos.line); at < end;) {
    const size_t bytes = charBytes(at);
    const uint32_t width = charUnits(bytes);
    if (units + width > pos.character) return lsp::Position{pos.line, units};
    units += width;
    at += bytes;
  }
  return pos;
}

// Both ends must sit on boundaries and be in order; equal ends form an empty range, which counts.
bool DocumentLines::Contains(const lsp::Range& range) const {
  const std::optional<size_t> start = OffsetOf(range.start);
  const std::optional<size_t> end = OffsetOf(range.end);
  return start && end && *start <= *end;
}

std::optional<std::string_view> DocumentLines::Slice(const lsp::Range& range) const {
  if (!Contains(range)) return std::nullopt;
  const size_t start = *OffsetOf(range.start);
  return text_.substr(start, *OffsetOf(range.end) - start);
}

// Edits are applied by start offset. One starting before the previous one ends counts as an
// overlap and yields nothing, while edits that merely touch are accepted.
std::optional<std::string> DocumentLines::Apply(const std::vector<lsp::TextEdit>& edits) const {
  struct Span {
    size_t start, end;
    const std::string* newText;
  };
  std::vector<Span> spans;
  for (const lsp::TextEdit& e : edits) {
    if (!Contains(e.range)) return std::nullopt;
    spans.push_back(Span{*OffsetOf(e.range.start), *OffsetOf(e.range.end), &e.newText});
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  std::string out;
  size_t done = 0;
  for (const Span& s : spans) {
    if (s.start < done) return std::nullopt;
    out.append(text_.substr(done, s.start - done));
    out.append(*s.newText);
    done = s.end;
  }
  out.append(text_.substr(done));
  return out;
}

}  // namespace cw::fuzz
