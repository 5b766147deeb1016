// Text helpers of the parser: string literal escapes, Go-style quoting, white space and grapheme clusters.
#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "hcl/syntax/parser_internal.h"
#include "hcl/syntax/pos.h"
#include "support/goformat.h"
#include "support/text.h"

namespace cw::hcl::syntax {

namespace detail {

namespace {

// Shared zero range for a Tok with no source token, kept static so the returned reference stays
// valid after the call.
const Range kZeroRange{};

// Decodes one UTF-8 character at s[0]; returns its length, or 0 (cp = -1)
// for an invalid sequence.
int decodeRune(std::string_view s, int32_t& cp) {
  // Reads at most four bytes, the longest UTF-8 character, so utf8proc looks at one character
  // only; c starts at -1 in case utf8proc leaves it unset.
  utf8proc_int32_t c = -1;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                        static_cast<utf8proc_ssize_t>(std::min<size_t>(s.size(), 4)), &c);
  // utf8proc reports a malformed or truncated sequence with a negative count, which callers see as
  // length 0 and cp -1.
  if (n <= 0) {
    cp = -1;
    return 0;
  }
  cp = c;
  return static_cast<int>(n);
}


}  // namespace

const Range& Tok::range() const { return src ? src->range : kZeroRange; }

std::string RangeString(const Range& r) {
  char buf[128];
  if (r.start.line == r.end.line) {
    std::snprintf(buf, sizeof buf, ":%lld,%lld-%lld", static_cast<long long>(r.start.line),
                  static_cast<long long>(r.start.column), static_cast<long long>(r.end.column));
  } else {
    std::snprintf(buf, sizeof buf, ":%lld,%lld-%lld,%lld", static_cast<long long>(r.start.line),
                  static_cast<long long>(r.start.column), static_cast<long long>(r.end.line),
                  static_cast<long long>(r.end.column));
  }
  return r.Filename() + buf;
}

std::string GoQuote(std::string_view s) { return cw::QuoteText(s); }

// ASCII tab through carriage return and space, NEL, no-break space, the ogham space, line and
// paragraph separators, the narrow and medium spaces and the ideographic space, plus the block
// U+2000 to U+200A handled by the default branch.
bool IsSpaceRune(int32_t cp) {
  switch (cp) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// An 'e' followed by the two-byte combining acute accent U+0301 gives 3, because utf8proc reports
// no break between them. An invalid first byte counts as a cluster of its own, and an invalid byte
// later ends the cluster.
size_t FirstClusterLen(std::string_view s) {
  if (s.empty()) return 0;
  int32_t cp;
  int n = decodeRune(s, cp);
  if (n == 0) return 1;
  // The break state starts fresh on each call, so clusters are measured from the start of s.
  utf8proc_int32_t state = 0;
  size_t len = static_cast<size_t>(n);
  int32_t prev = cp;
  while (len < s.size()) {
    int32_t next;
    int m = decodeRune(s.substr(len), next);
    if (m == 0) break;
    if (utf8proc_grapheme_break_stateful(prev, next, &state)) break;
    len += static_cast<size_t>(m);
    prev = next;
  }
  return len;
}

// ASCII bytes are tested directly without decoding; trimming stops at the first non-space
// character or the first invalid sequence.
std::string_view TrimLeftSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!IsSpaceRune(c)) break;
      ++i;
      continue;
    }
    int32_t cp;
    int n = decodeRune(s.substr(i), cp);
    if (n == 0 || !IsSpaceRune(cp)) break;
    i += static_cast<size_t>(n);
  }
  return s.substr(i);
}

std::string_view TrimRightSpace(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    unsigned char c = static_cast<unsigned char>(s[end - 1]);
    if (c < 0x80) {
      if (!IsSpaceRune(c)) break;
      --end;
      continue;
    }
    // Step back to the lead byte of the last character.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    int32_t cp;
    int n = decodeRune(s.substr(start, end - start), cp);
    if (n == 0 || static_cast<size_t>(n) != end - start || !IsSpaceRune(cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

}  // namespace detail

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}


}  // namespace

// Scans the token bytes once, copying plain text and rewriting escapes. Each bad escape is kept in
// the output and reported with its own range.
std::string ParseStringLiteralToken(const Token& tok, Diagnostics& diags) {
  bool quoted;
  if (tok.type == TokenType::QuotedLit) {
    quoted = true;
  } else if (tok.type == TokenType::StringLit) {
    quoted = false;
  } else {
    return std::string();
  }
  std::string_view s = tok.bytes;
  // Fast path: nothing that could start an escape.
  // (A plain loop: find_first_of calls memchr once per character.)
  bool plain = true;
  // With no '$', '%' or (for quoted text) backslash the bytes are returned as they stand, and no
  // position is computed.
  for (char c : s) {
    if (c == '$' || c == '%' || (quoted && c == '\\')) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(s);

  std::string out;
  out.reserve(s.size());
  // Where the text scanned so far ends; positions of escapes are found by
  // advancing over the text between them, one piece at a time, as the
  // reference does.
  Pos pos = tok.range.start;
  // rangeOf advances pos only over the text since the previous call, so it must be called with
  // increasing offsets. The work stays linear in the token's length.
  size_t done = 0;
  auto rangeOf = [&](size_t from, size_t to) {
    Pos a = AdvancePos(pos, s.substr(done, from - done));
    Pos b = AdvancePos(a, s.substr(from, to - from));
    pos = b;
    done = to;
    return Range{tok.range.filename, a, b};
  };
  auto addDiag = [&](std::string detail, Range r) {
    diags.Add(Diagnostic{Severity::Error, "Invalid escape sequence", std::move(detail), std::move(r),
                         std::nullopt});
  };

  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\\' && quoted) {
      // A backslash at the very end has no selector; it is reported and kept as is.
      if (i + 1 >= s.size()) {
        addDiag("Backslash must be followed by an escape sequence selector character.",
                rangeOf(i, i + 1));
        out += '\\';
        ++i;
        continue;
      }
      char sel = s[i + 1];
      switch (sel) {
        case 'n': out += '\n'; i += 2; continue;
        case 'r': out += '\r'; i += 2; continue;
        case 't': out += '\t'; i += 2; continue;
        case '"': out += '"'; i += 2; continue;
        case '\\': out += '\\'; i += 2; continue;
        case 'u':
        case 'U': {
          size_t want = sel == 'u' ? 4 : 8;
          size_t j = i + 2;
          while (j < s.size() && j - (i + 2) < want && isHex(s[j])) ++j;
          if (j - (i + 2) != want) {
            addDiag(sel == 'u' ? "The \\u escape sequence must be followed by four hexadecimal digits."
                               : "The \\U escape sequence must be followed by eight hexadecimal digits.",
                    rangeOf(i, j));
            out.append(s.substr(i, j - i));
            i = j;
            continue;
          }
          // Exactly want hex digits were found, so stoul cannot fail; eight digits fit in 32 bits.
          uint32_t cp = static_cast<uint32_t>(std::stoul(std::string(s.substr(i + 2, want)), nullptr, 16));
          // Surrogates and code points above U+10FFFF cannot be encoded, so the escape text is
          // kept as written.
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Cannot encode character U+%04x in UTF-8.", cp);
            addDiag(buf, rangeOf(i, j));
            out.append(s.substr(i, j - i));
            i = j;
            continue;
          }
          cw::AppendUTF8(out, static_cast<uint32_t>(cp));
          i = j;
          continue;
        }
        // An unknown selector such as "\q" is reported with the selector quoted; the output keeps
        // the selector but drops the backslash.
        default: {
          // The selector is one character (one byte when not UTF-8).
          utf8proc_int32_t ignored = -1;
          utf8proc_ssize_t m = utf8proc_iterate(
              reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i + 1),
              static_cast<utf8proc_ssize_t>(std::min<size_t>(s.size() - i - 1, 4)), &ignored);
          size_t n = m > 0 ? static_cast<size_t>(m) : 1;
          std::string_view selector = s.substr(i + 1, n);
          addDiag("The symbol " + detail::GoQuote(selector) + " is not a valid escape sequence selector.",
                  rangeOf(i, i + 1 + n));
          out.append(selector);
          i += 1 + n;
          continue;
        }
      }
    }
    // In both token types "$${" becomes "${" and "%%{" becomes "%{". A doubled sign not followed
    // by '{' is copied unchanged, one byte at a time.
    if ((c == '$' || c == '%') && i + 2 < s.size() && s[i + 1] == c && s[i + 2] == '{') {
      out += c;
      out += '{';
      i += 3;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace cw::hcl::syntax
