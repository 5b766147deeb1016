// Word wrapping of diagnostic details for a terminal of a given width.
#include "hcl/diag/word_wrap.h"

#include <cstdint>

#include "support/text.h"

namespace cw::hcl {

namespace {

constexpr int32_t kReplacement = 0xFFFD;
constexpr int32_t kNoBreakSpace = 0xA0;

// Decodes one UTF-8 sequence at s[i]; an invalid or truncated one is one
// byte standing for U+FFFD.
int32_t decodeRune(std::string_view s, size_t i, size_t& len) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  int n;
  int32_t cp;
  int32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  if (i + static_cast<size_t>(n) > s.size()) return kReplacement;
  for (int k = 1; k < n; ++k) {
    unsigned char t = b(i + static_cast<size_t>(k));
    if ((t & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  len = static_cast<size_t>(n);
  return cp;
}


// Unicode white space (the Z categories' spaces plus the ASCII and C1
// controls that separate words).
bool isSpace(int32_t cp) {
  switch (cp) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// A run of text not yet written, with its length in characters.
struct Pending {
  std::string bytes;
  size_t chars = 0;

  void Add(int32_t cp) {
    cw::AppendUTF8(bytes, static_cast<uint32_t>(cp));
    ++chars;
  }
  void MoveTo(std::string& out) {
    out += bytes;
    Clear();
  }
  void Clear() {
    bytes.clear();
    chars = 0;
  }
  bool empty() const { return chars == 0; }
};

}  // namespace

std::string WrapWords(std::string_view text, size_t width) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t lineChars = 0;  // characters already written on the current line
  Pending word, space;
  for (size_t i = 0; i < text.size();) {
    size_t len;
    int32_t cp = decodeRune(text, i, len);
    i += len;
    if (cp == '\n') {
      // White space before a line break survives only if it fits.
      if (word.empty()) {
        if (lineChars + space.chars <= width) space.MoveTo(out);
        space.Clear();
      } else {
        space.MoveTo(out);
        word.MoveTo(out);
      }
      out += '\n';
      lineChars = 0;
    } else if (isSpace(cp) && cp != kNoBreakSpace) {
      if (space.empty() || !word.empty()) {
        lineChars += space.chars + word.chars;
        space.MoveTo(out);
        word.MoveTo(out);
      }
      space.Add(cp);
    } else {
      word.Add(cp);
      if (lineChars + space.chars + word.chars > width && word.chars < width) {
        out += '\n';
        lineChars = 0;
        space.Clear();
      }
    }
  }
  if (word.empty()) {
    if (lineChars + space.chars <= width) space.MoveTo(out);
  } else {
    space.MoveTo(out);
    word.MoveTo(out);
  }
  return out;
}

}  // namespace cw::hcl
