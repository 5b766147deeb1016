// Tokens of the JSON syntax, read one at a time with one token of lookahead.
#pragma once

#include <cstdint>
#include <string_view>

#include "hcl/diag/range.h"

namespace cw::hcl::json::detail {

enum class TokenType : uint8_t {
  BraceO,   // {
  BraceC,   // }
  BrackO,   // [
  BrackC,   // ]
  Comma,    // ,
  Colon,    // :
  Equals,   // =  (only to recognise a native-syntax habit in an error)
  Keyword,  // letters, then letters and underscores: true, false, null and mistakes
  Number,   // digits and + - . e E, validated by the parser
  String,   // from a quote to the closing quote, a control character or the end
  Invalid,  // one byte that starts no token; scanning stops after it
  Eof,
};

struct Token {
  TokenType type = TokenType::Eof;
  std::string_view bytes;
  Range range;
};

// Splits a JSON text into tokens lazily, keeping positions as the reference
// counts them: a column per grapheme cluster inside strings, two for a tab,
// none for a carriage return. After an invalid byte, only Eof follows.
class Scanner {
 public:
  Scanner(std::string_view src, FileName filename);

  const Token& Peek() const { return next_; }
  // The next token; Eof again and again at the end.
  Token Read() {
    Token t = next_;
    scan();
    return t;
  }

 private:
  void scan();
  void skipSpace();
  void scanString();

  std::string_view src_;
  FileName filename_;
  size_t i_ = 0;
  Pos pos_{1, 1, 0};
  bool stopped_ = false;
  Token next_;
};

}  // namespace cw::hcl::json::detail
