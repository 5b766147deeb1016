// Position arithmetic over source text, with grapheme clusters from utf8proc.
#include "hcl/syntax/pos.h"

#include <utf8proc.h>

namespace cw::hcl {

int LooseUTF8Length(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  int len;
  if (b < 0x80) return 1;
  if (b < 0xC0) return 0;
  if (b < 0xE0) {
    len = 2;
  } else if (b < 0xF0) {
    len = 3;
  } else if (b < 0xF8) {
    len = 4;
  } else {
    return 0;
  }
  if (s.size() < static_cast<size_t>(len)) return 0;
  for (int i = 1; i < len; i++) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

namespace {

// A private-use code point: grapheme class "any other character".
constexpr int32_t kOrdinary = 0xE000;

// Decodes the loose sequence at s (length len >= 2) into a code point, or -1
// when it is overlong, a surrogate or beyond U+10FFFF.
int32_t strictCodePoint(const unsigned char* s, int len) {
  int32_t cp;
  if (len == 2) {
    cp = ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    return cp < 0x80 ? -1 : cp;
  }
  if (len == 3) {
    cp = ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
  }
  cp = ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  if (cp < 0x10000 || cp > 0x10FFFF) return -1;
  return cp;
}

}  // namespace

Pos AdvancePos(Pos pos, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  pos.byte += static_cast<int64_t>(n);
  // prev < 0 means "a cluster boundary follows whatever comes next".
  int32_t prev = -1;
  utf8proc_int32_t state = 0;
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (b == '\n') {
        pos.line++;
        pos.column = 1;
        prev = -1;
        i++;
        continue;
      }
      // Between two ASCII characters there is always a boundary except inside
      // "\r\n", which the '\n' branch above already handles.
      if (prev < 0x80 || prev < 0) {
        pos.column++;
        state = 0;
      } else if (utf8proc_grapheme_break_stateful(prev, b, &state)) {
        pos.column++;
      }
      prev = b;
      i++;
      continue;
    }
    int len = LooseUTF8Length(text.substr(i));
    int32_t cp = -1;
    if (len >= 2) {
      // A complete but non-canonical sequence still takes part in clusters
      // as an ordinary character (marks attach to it); a stray byte stands
      // alone.
      cp = strictCodePoint(s + i, len);
      if (cp < 0) cp = kOrdinary;
    } else {
      len = 1;
    }
    if (cp < 0) {
      pos.column++;
      prev = -1;
      state = 0;
    } else {
      if (prev < 0) {
        pos.column++;
        state = 0;
        // Prime the state with this code point's own class.
        utf8proc_int32_t fresh = 0;
        utf8proc_grapheme_break_stateful(0, cp, &fresh);
        state = fresh;
      } else if (utf8proc_grapheme_break_stateful(prev, cp, &state)) {
        pos.column++;
      }
      prev = cp;
    }
    i += static_cast<size_t>(len);
  }
  return pos;
}

size_t FirstGraphemeClusterLength(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  if (n == 0) return 0;
  // The first character, and the break state primed with it as AdvancePos
  // primes it at the start of a text.
  int32_t prev;
  utf8proc_int32_t state = 0;
  size_t i;
  if (s[0] < 0x80) {
    if (s[0] == '\r' && n > 1 && s[1] == '\n') return 2;
    if (s[0] == '\n') return 1;
    prev = s[0];
    i = 1;
  } else {
    const int len = LooseUTF8Length(text);
    if (len < 2) return 1;
    prev = strictCodePoint(s, len);
    if (prev < 0) prev = kOrdinary;
    utf8proc_grapheme_break_stateful(0, prev, &state);
    i = static_cast<size_t>(len);
  }
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (b == '\n' || prev < 0x80 || utf8proc_grapheme_break_stateful(prev, b, &state)) break;
      prev = b;
      i++;
      continue;
    }
    const int len = LooseUTF8Length(text.substr(i));
    if (len < 2) break;
    int32_t cp = strictCodePoint(s + i, len);
    if (cp < 0) cp = kOrdinary;
    if (utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
    prev = cp;
    i += static_cast<size_t>(len);
  }
  return i;
}

}  // namespace cw::hcl
