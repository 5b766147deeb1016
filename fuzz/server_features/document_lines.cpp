// Positions and edits counted the way the server counts them.
#include "document_lines.h"

#include <algorithm>

namespace cw::fuzz {

DocumentLines::DocumentLines(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
}

uint32_t DocumentLines::LineLength(uint32_t line) const {
  if (line > LastLine()) return 0;
  const size_t end = line == LastLine() ? text_.size() : starts_[line + 1] - 1;
  return static_cast<uint32_t>(end - starts_[line]);
}

lsp::Position DocumentLines::PositionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const size_t line = static_cast<size_t>(next - starts_.begin()) - 1;
  return lsp::Position{static_cast<uint32_t>(line), static_cast<uint32_t>(offset - starts_[line])};
}

std::optional<size_t> DocumentLines::OffsetOf(lsp::Position pos) const {
  if (pos.line > LastLine() || pos.character > LineLength(pos.line)) return std::nullopt;
  return starts_[pos.line] + pos.character;
}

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
