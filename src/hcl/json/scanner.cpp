// The JSON scanner: token boundaries and positions.
#include "hcl/json/scanner.h"

#include <algorithm>

#include "hcl/json/literals.h"
#include "hcl/syntax/pos.h"

namespace cw::hcl::json::detail {

namespace {

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isNumberByte(unsigned char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

Scanner::Scanner(std::string_view src, FileName filename) : src_(src), filename_(filename) {
  scan();
}

void Scanner::skipSpace() {
  while (i_ < src_.size()) {
    switch (src_[i_]) {
      case ' ':
        pos_.column++;
        break;
      case '\t':
        pos_.column += 2;
        break;
      case '\r':
        break;
      case '\n':
        pos_.line++;
        pos_.column = 1;
        break;
      default:
        return;
    }
    pos_.byte++;
    i_++;
  }
}

// A string runs to its closing quote. The content advances a grapheme
// cluster at a time (a column each), so a quote that a cluster takes in
// (after a prepended mark, say) does not close the string; a backslash and
// the character it escapes are a column each; a control character or the
// end of the text ends the token early, and the parser then reports the
// string as invalid.
void Scanner::scanString() {
  const size_t start = i_;
  Pos end = pos_;
  size_t j = i_ + 1;
  end.column++;
  bool escaping = false;
  while (j < src_.size()) {
    const auto b = static_cast<unsigned char>(src_[j]);
    if (b < 0x20) break;
    size_t len;
    if (escaping) {
      escaping = false;
      len = std::max<size_t>(1, StrictRuneLength(src_, j));
    } else if (b == '"') {
      j++;
      end.column++;
      break;
    } else if (b == '\\') {
      escaping = true;
      len = 1;
    } else if (b < 0x80 && (j + 1 == src_.size() || static_cast<unsigned char>(src_[j + 1]) < 0x80)) {
      len = 1;
    } else {
      len = FirstGraphemeClusterLength(src_.substr(j));
    }
    j += len;
    end.column++;
  }
  end.byte += static_cast<int32_t>(j - start);
  next_.type = TokenType::String;
  next_.bytes = src_.substr(start, j - start);
  next_.range = Range{filename_, pos_, end};
  i_ = j;
  pos_ = end;
}

void Scanner::scan() {
  if (!stopped_) skipSpace();
  const size_t start = i_;
  const Pos startPos = pos_;
  auto finish = [&](TokenType type, size_t end, Pos endPos) {
    next_.type = type;
    next_.bytes = src_.substr(start, end - start);
    next_.range = Range{filename_, startPos, endPos};
    i_ = end;
    pos_ = endPos;
  };
  auto ascii = [&](TokenType type, size_t end) {
    Pos endPos = startPos;
    endPos.column += static_cast<int32_t>(end - start);
    endPos.byte += static_cast<int32_t>(end - start);
    finish(type, end, endPos);
  };
  if (stopped_ || i_ >= src_.size()) {
    finish(TokenType::Eof, i_, pos_);
    return;
  }
  const auto c = static_cast<unsigned char>(src_[i_]);
  switch (c) {
    case '{': return ascii(TokenType::BraceO, i_ + 1);
    case '}': return ascii(TokenType::BraceC, i_ + 1);
    case '[': return ascii(TokenType::BrackO, i_ + 1);
    case ']': return ascii(TokenType::BrackC, i_ + 1);
    case ',': return ascii(TokenType::Comma, i_ + 1);
    case ':': return ascii(TokenType::Colon, i_ + 1);
    case '=': return ascii(TokenType::Equals, i_ + 1);
    case '"': return scanString();
    default:
      break;
  }
  if (isLetter(c)) {
    size_t j = i_ + 1;
    while (j < src_.size() && (isLetter(static_cast<unsigned char>(src_[j])) || src_[j] == '_')) j++;
    return ascii(TokenType::Keyword, j);
  }
  if (isNumberByte(c) && c != 'e' && c != 'E') {
    size_t j = i_ + 1;
    while (j < src_.size() && isNumberByte(static_cast<unsigned char>(src_[j]))) j++;
    return ascii(TokenType::Number, j);
  }
  ascii(TokenType::Invalid, i_ + 1);
  stopped_ = true;
}

}  // namespace cw::hcl::json::detail
