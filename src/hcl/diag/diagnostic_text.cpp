// Diagnostics as text: the one-line error form and the writer that shows source lines.
#include "hcl/diag/diagnostic_text.h"

#include <algorithm>
#include <cstdio>

#include "hcl/diag/word_wrap.h"

namespace cw::hcl {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kHighlight = "\x1b[1;4m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kYellow = "\x1b[33m";

// Byte spans [start, end) of one file, compared as the writer compares
// ranges: an empty span touches nothing, and two spans touch when either
// holds the other's start or end offset (so a span ending where a line
// starts still shows that line).
struct Span {
  int64_t start = 0;
  int64_t end = 0;

  bool Empty() const { return start == end; }
  bool Contains(int64_t offset) const { return offset >= start && offset < end; }
  bool Touches(const Span& o) const {
    if (Empty() || o.Empty()) return false;
    return Contains(o.start) || Contains(o.end) || o.Contains(start) || o.Contains(end);
  }
};

Span spanOf(const Range& r) { return {r.start.byte, r.end.byte}; }

// A range that cannot be shown as it is (empty) is widened to one byte,
// which may point past a line's end; the comparisons only need offsets.
Span widenEmpty(Span s) {
  if (s.Empty()) ++s.end;
  return s;
}

void appendLineNumber(std::string& out, int64_t line) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4lld: ", static_cast<long long>(line));
  out += buf;
}

}  // namespace

std::string RangeText(const Range& r) {
  char buf[96];
  if (r.start.line == r.end.line) {
    std::snprintf(buf, sizeof buf, ":%d,%d-%d", r.start.line, r.start.column, r.end.column);
  } else {
    std::snprintf(buf, sizeof buf, ":%d,%d-%d,%d", r.start.line, r.start.column, r.end.line,
                  r.end.column);
  }
  return r.Filename() + buf;
}

std::string ErrorText(const Diagnostic& diag) {
  std::string out = diag.subject ? RangeText(*diag.subject) : "<nil>";
  out += ": ";
  out += diag.summary;
  out += "; ";
  out += diag.detail;
  return out;
}

std::string ErrorText(const Diagnostics& diags) {
  if (diags.empty()) return "no diagnostics";
  std::string out = ErrorText(diags[0]);
  if (diags.size() > 1) {
    out += ", and ";
    out += std::to_string(diags.size() - 1);
    out += " other diagnostic(s)";
  }
  return out;
}

TextDiagnosticWriter::TextDiagnosticWriter(SourceFileLookup files, TextWriterOptions options)
    : files_(std::move(files)), options_(options) {}

void TextDiagnosticWriter::WriteAll(const Diagnostics& diags, std::string& out) const {
  for (const Diagnostic& d : diags) Write(d, out);
}

void TextDiagnosticWriter::Write(const Diagnostic& diag, std::string& out) const {
  std::string_view color;
  std::string_view severity = "???????";
  if (diag.severity == Severity::Error) {
    severity = "Error";
    color = kRed;
  } else if (diag.severity == Severity::Warning) {
    severity = "Warning";
    color = kYellow;
  }
  if (options_.color) out += color;
  out += severity;
  if (options_.color) out += kReset;
  out += ": ";
  out += diag.summary;
  out += "\n\n";

  if (diag.subject && files_) {
    if (const SourceFile* file = files_(diag.subject->Filename())) writeSource(diag, *file, out);
  }

  if (!diag.detail.empty()) {
    if (options_.width > 0) {
      out += WrapWords(diag.detail, options_.width);
    } else {
      out += diag.detail;
    }
    out += "\n\n";
  }
}

void TextDiagnosticWriter::writeSource(const Diagnostic& diag, const SourceFile& file,
                                       std::string& out) const {
  const Range& subject = *diag.subject;
  Span highlight = widenEmpty(spanOf(subject));
  Span snip = spanOf(diag.context ? RangeBetween(subject, *diag.context) : subject);
  snip = widenEmpty(snip);

  out += "  on ";
  out += subject.Filename();
  out += " line ";
  out += std::to_string(subject.start.line);
  if (file.context_at) {
    std::string where = file.context_at(subject.start.byte);
    if (!where.empty()) {
      out += ", in ";
      out += where;
    }
  }
  out += ":\n";

  // Lines end at "\n"; a "\r" at a line's end is not part of it, and there
  // is no empty line after a final line break. The numbers shown count a
  // lone "\r" inside a line as a line break too, as the reference does.
  std::string_view src = file.bytes;
  int64_t lineNumber = 1;
  size_t pos = 0;
  for (; pos < src.size(); ++lineNumber) {
    size_t nl = src.find('\n', pos);
    size_t next = nl == std::string_view::npos ? src.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? src.size() : nl;
    if (end > pos && src[end - 1] == '\r') --end;
    Span line{static_cast<int64_t>(pos), static_cast<int64_t>(end)};
    std::string_view text = src.substr(pos, end - pos);
    int64_t shownNumber = lineNumber;
    for (size_t k = pos; k < end; ++k) {
      if (src[k] == '\r' && k + 1 < src.size() && src[k + 1] != '\n') ++lineNumber;
    }
    pos = next;
    if (!line.Touches(snip)) continue;

    appendLineNumber(out, shownNumber);
    int64_t hs = std::max(line.start, highlight.start);
    int64_t he = std::min(line.end, highlight.end);
    if (!options_.color || hs >= he) {
      out += text;
    } else {
      auto at = [&](int64_t offset) { return static_cast<size_t>(offset - line.start); };
      out += text.substr(0, at(hs));
      out += kHighlight;
      out += text.substr(at(hs), at(he) - at(hs));
      out += kReset;
      out += text.substr(at(he));
    }
    out += '\n';
  }
  out += '\n';
}

}  // namespace cw::hcl
