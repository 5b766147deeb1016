// The canonical layout: lines split into lead, assignment and comment cells, then
// indentation, token spacing and column alignment, each rewriting blanks only.
#include "hcl/write/brackets.h"
#include "hcl/write/format.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/pos.h"

namespace cw::hcl::write {

namespace {

using T = TokenType;

int bracketChange(T t) { return internal::BracketChange(t); }

// A comment written with `#` or `//` carries its own line break and so ends a
// line just as a newline token does.
bool endsLine(const LayoutToken& t) {
  return t.type == T::Newline ||
         (t.type == T::Comment && !t.bytes.empty() && t.bytes.back() == '\n');
}

// One source line cut into three cells: the lead (everything that is not one
// of the others), the assignment (from a `=` to the end of a complete
// expression) and a trailing comment. Cells are index ranges into the tokens.
struct Line {
  size_t lead_begin = 0, lead_end = 0;
  size_t assign_begin = 0, assign_end = 0;  // empty: the line assigns nothing
  size_t comment = SIZE_MAX;                // SIZE_MAX: no trailing comment

  bool hasAssign() const { return assign_end > assign_begin; }
  bool hasComment() const { return comment != SIZE_MAX; }
};

// Net bracket change of tokens [b, e).
int netBrackets(std::span<const LayoutToken> toks, size_t b, size_t e) {
  int net = 0;
  for (size_t i = b; i < e; ++i) net += bracketChange(toks[i].type);
  return net;
}

std::vector<Line> splitLines(std::span<const LayoutToken> toks) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (endsLine(toks[i])) {
      lines.push_back(Line{start, i + 1});
      start = i + 1;
    }
  }
  lines.push_back(Line{start, toks.size()});

  for (Line& line : lines) {
    if (line.lead_end == line.lead_begin) continue;
    if (line.lead_end - line.lead_begin > 1 && toks[line.lead_end - 1].type == T::Comment) {
      line.comment = line.lead_end - 1;
      --line.lead_end;
    }
    // Only the first `=` of a line can start an assignment cell, and only when
    // the expression after it closes on this line; an expression that opens a
    // bracket continues below and must not be aligned.
    for (size_t i = line.lead_begin + 1; i < line.lead_end; ++i) {
      if (toks[i].type != T::Equal) continue;
      if (netBrackets(toks, i, line.lead_end) == 0) {
        line.assign_begin = i;
        line.assign_end = line.lead_end;
        line.lead_end = i;
      }
      break;
    }
  }
  return lines;
}

// Indentation: two blanks per open indent level. A line with more openers
// than closers opens one level, however many brackets it opens; closers pop
// levels by the number of openers each level was opened with, so unbalanced
// input neither runs off to the right nor below zero.
void indentLines(std::span<LayoutToken> toks, const std::vector<Line>& lines) {
  std::vector<int> levels;
  for (const Line& line : lines) {
    if (line.lead_end == line.lead_begin) continue;
    LayoutToken& first = toks[line.lead_begin];
    if (first.type == T::Newline) {
      first.spaces = 0;
      continue;
    }
    // In the lead, counting stops at the start of a heredoc; the assignment
    // cell is counted whole, sequences in its heredoc text included.
    int net = 0;
    for (size_t i = line.lead_begin; i < line.lead_end; ++i) {
      net += bracketChange(toks[i].type);
      if (toks[i].type == T::OHeredoc) break;
    }
    net += netBrackets(toks, line.assign_begin, line.assign_end);
    if (net > 0) {
      first.spaces = 2 * static_cast<int>(levels.size());
      levels.push_back(net);
      continue;
    }
    int closed = -net;
    while (closed > 0 && !levels.empty()) {
      int& top = levels.back();
      if (closed > top) {
        closed -= top;
        levels.pop_back();
      } else if (closed < top) {
        top -= closed;
        closed = 0;
      } else {
        levels.pop_back();
        closed = 0;
      }
    }
    first.spaces = 2 * static_cast<int>(levels.size());
  }
}

bool isComparison(T t) {
  switch (t) {
    case T::EqualOp:
    case T::NotEqual:
    case T::GreaterThan:
    case T::GreaterThanEq:
    case T::LessThan:
    case T::LessThanEq:
      return true;
    default:
      return false;
  }
}

// A minus is taken as negation (no blank after it) when what precedes it
// cannot end an operand.
bool minusIsBinary(T before) {
  switch (before) {
    case T::Nil:
    case T::OParen:
    case T::OBrace:
    case T::OBrack:
    case T::Equal:
    case T::Colon:
    case T::Comma:
    case T::Question:
    case T::Plus:
    case T::Star:
    case T::Slash:
    case T::Percent:
    case T::Minus:
    case T::And:
    case T::Or:
    case T::Bang:
      return false;
    default:
      return !isComparison(before);
  }
}

bool isTemplateText(T t) { return t == T::QuotedLit || t == T::StringLit; }

// Whether one blank goes between subject and after; before is the token in
// front of subject (Nil at the start of a cell).
bool blankBetween(const LayoutToken& subject, T before, T after) {
  const T s = subject.type;
  if (after == T::Newline || after == T::Nil) return false;
  if (s == T::Ident && after == T::OParen) return false;  // call: name(
  if (s == T::Dot || after == T::Dot) return false;
  if (after == T::Comma || after == T::Ellipsis) return false;
  if (s == T::Comma) return true;
  // Template text is written exactly as it stands.
  if (isTemplateText(s) || s == T::OQuote || s == T::OHeredoc || isTemplateText(after) ||
      after == T::CQuote || after == T::CHeredoc) {
    return false;
  }
  // `in` of a for expression followed by a tuple: keep it a keyword, not an index.
  if (s == T::Ident && subject.bytes == "in" && before == T::Ident) return true;
  if (after == T::OBrack && (s == T::Ident || s == T::NumberLit || bracketChange(s) < 0)) {
    return false;
  }
  if (s == T::Minus) return minusIsBinary(before);
  if (s == T::Bang) return false;
  if (s == T::OBrace || after == T::CBrace) return !(s == T::OBrace && after == T::CBrace);
  // An interpolation holding just an object constructor keeps its braces apart
  // from the sequence delimiters.
  if ((s == T::TemplateInterp || s == T::TemplateControl) && after == T::OBrace) return true;
  if (s == T::CBrace && after == T::TemplateSeqEnd) return true;
  if (s == T::TemplateSeqEnd && (after == T::TemplateInterp || after == T::TemplateControl)) {
    return false;
  }
  if (bracketChange(s) > 0) return false;
  if (bracketChange(after) < 0) return false;
  return true;
}

void spaceCell(std::span<LayoutToken> toks, size_t b, size_t e) {
  for (size_t i = b; i < e; ++i) {
    T before = i > b ? toks[i - 1].type : T::Nil;
    if (i + 1 < e) {
      toks[i + 1].spaces = blankBetween(toks[i], before, toks[i + 1].type) ? 1 : 0;
    }
  }
}

void spaceLines(std::span<LayoutToken> toks, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    spaceCell(toks, line.lead_begin, line.lead_end);
    if (line.hasAssign()) {
      toks[line.assign_begin].spaces = 1;
      spaceCell(toks, line.assign_begin, line.assign_end);
    }
  }
}

int cellColumns(std::span<const LayoutToken> toks, size_t b, size_t e) {
  int cols = 0;
  for (size_t i = b; i < e; ++i) cols += toks[i].spaces + CountColumns(toks[i].bytes);
  return cols;
}

// Aligns a cell across each run of consecutive lines that have it: the cell
// starts one blank after the widest text in front of it in the run.
template <typename Has, typename Width, typename First>
void alignRuns(std::span<LayoutToken> toks, const std::vector<Line>& lines, Has has, Width width,
               First first) {
  size_t i = 0;
  while (i < lines.size()) {
    if (!has(lines[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    int widest = 0;
    std::vector<int> widths;
    for (; j < lines.size() && has(lines[j]); ++j) {
      widths.push_back(width(lines[j]));
      widest = std::max(widest, widths.back());
    }
    for (size_t k = i; k < j; ++k) toks[first(lines[k])].spaces = widest - widths[k - i] + 1;
    i = j;
  }
}

void alignCells(std::span<LayoutToken> toks, const std::vector<Line>& lines) {
  alignRuns(
      toks, lines, [](const Line& l) { return l.hasAssign(); },
      [&](const Line& l) { return cellColumns(toks, l.lead_begin, l.lead_end); },
      [](const Line& l) { return l.assign_begin; });
  alignRuns(
      toks, lines, [](const Line& l) { return l.hasComment(); },
      [&](const Line& l) {
        return cellColumns(toks, l.lead_begin, l.lead_end) +
               cellColumns(toks, l.assign_begin, l.assign_end);
      },
      [](const Line& l) { return l.comment; });
}

}  // namespace

int CountColumns(std::string_view s) {
  bool ascii = true;
  int crlf = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (c == '\n' && i > 0 && s[i - 1] == '\r') ++crlf;
  }
  if (ascii) return static_cast<int>(s.size()) - crlf;

  // Line breaks always end a cluster, so each line is measured on its own;
  // "\r\n" is one cluster whose "\r" the line before it already counted.
  int n = 0;
  size_t start = 0;
  while (start <= s.size()) {
    size_t nl = s.find('\n', start);
    std::string_view line = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    n += static_cast<int>(AdvancePos(Pos{1, 1, 0}, line).column - 1);
    if (nl == std::string_view::npos) break;
    if (nl == 0 || s[nl - 1] != '\r') ++n;
    start = nl + 1;
  }
  return n;
}

void LayOut(std::span<LayoutToken> tokens) {
  if (tokens.empty()) return;
  std::vector<Line> lines = splitLines(tokens);
  indentLines(tokens, lines);
  spaceLines(tokens, lines);
  alignCells(tokens, lines);
}

std::string Format(std::string_view src) {
  LexResult lexed = LexConfig(src, FileName());
  std::vector<LayoutToken> toks;
  toks.reserve(lexed.tokens.size());
  int64_t last_end = 0;
  int eof_spaces = 0;
  for (const Token& t : lexed.tokens) {
    // Whatever the lexer skipped between tokens is written back as that many
    // blanks, like every other gap, before the layout rewrites it.
    int gap = static_cast<int>(std::max<int64_t>(0, t.range.start.byte - last_end));
    last_end = t.range.end.byte;
    if (t.type == T::EOF_) {
      eof_spaces = gap;
      break;
    }
    toks.push_back(LayoutToken{t.type, t.bytes, gap});
  }
  LayOut(toks);

  size_t size = static_cast<size_t>(eof_spaces);
  for (const LayoutToken& t : toks) size += static_cast<size_t>(t.spaces) + t.bytes.size();
  std::string out;
  out.reserve(size);
  for (const LayoutToken& t : toks) {
    out.append(static_cast<size_t>(t.spaces), ' ');
    out.append(t.bytes);
  }
  out.append(static_cast<size_t>(eof_spaces), ' ');
  return out;
}

}  // namespace cw::hcl::write
