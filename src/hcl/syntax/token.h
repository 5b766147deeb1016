// Tokens of the HCL native syntax, as the lexer produces them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"

namespace cw::hcl {

// Every token type of the native syntax. TokenTypeName() gives the
// reference spelling ("TokenIdent", ...), used by tools and goldens.
enum class TokenType : uint8_t {
  // Brackets.
  OBrace,    // {
  CBrace,    // }
  OBrack,    // [
  CBrack,    // ]
  OParen,    // (
  CParen,    // )
  OQuote,    // "  opening a quoted template
  CQuote,    // "  closing it
  OHeredoc,  // <<EOT or <<-EOT, including the line break after the marker
  CHeredoc,  // the closing marker line (without its line break)

  // Operators and punctuation.
  Star,            // *
  Slash,           // /
  Plus,            // +
  Minus,           // -
  Percent,         // %
  Equal,           // =
  EqualOp,         // ==
  NotEqual,        // !=
  LessThan,        // <
  LessThanEq,      // <=
  GreaterThan,     // >
  GreaterThanEq,   // >=
  And,             // &&
  Or,              // ||
  Bang,            // !
  Dot,             // .
  Comma,           // ,
  Ellipsis,        // ...
  FatArrow,        // =>
  Question,        // ?
  Colon,           // :

  // Template sequences.
  TemplateInterp,   // ${ or ${~
  TemplateControl,  // %{ or %{~
  TemplateSeqEnd,   // } or ~} closing an interpolation or directive

  // Literals and names.
  QuotedLit,  // literal text inside a quoted template, escapes still raw
  StringLit,  // literal text inside a heredoc or a bare template
  NumberLit,
  Ident,

  // Trivia the parser skips but tools (the formatter) keep.
  Comment,  // #... and //... include their line break; /* */ does not
  Newline,  // "\n" or "\r\n"
  EOF_,     // zero-width, always the last token

  // Characters the language reserves or rejects; the lexer reports them.
  BitwiseAnd,     // &
  BitwiseOr,      // |
  BitwiseNot,     // ~ outside a template sequence
  BitwiseXor,     // ^
  StarStar,       // ** (never produced by this lexer version; kept for completeness)
  Apostrophe,     // '
  Backtick,       // `
  Semicolon,      // ;
  Tabs,           // tab characters where the language rejects them
  Invalid,        // any other character
  BadUTF8,        // bytes that are not valid UTF-8
  QuotedNewline,  // a line break inside a quoted template

  Nil,  // placeholder of an unset token; never produced by the lexer
};

// The reference name of a token type, e.g. "TokenOQuote". Never null.
const char* TokenTypeName(TokenType t);

// One token. `bytes` views the source text the caller passed to the lexer,
// which must outlive the token. Concatenating `bytes` of all tokens of a lex
// gives back the source exactly.
struct Token {
  TokenType type = TokenType::Nil;
  std::string_view bytes;
  Range range;
};

using Tokens = std::vector<Token>;

// Result of lexing: every token (ending with EOF) and the lexer's own
// diagnostics (invalid characters, bad UTF-8, unterminated constructs...).
struct LexResult {
  Tokens tokens;
  Diagnostics diags;
};

}  // namespace cw::hcl
