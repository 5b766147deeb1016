// The canonical layout of HCL native syntax: lex, then adjust only the blanks between tokens.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "hcl/syntax/token.h"

namespace cw::hcl::write {

// Returns src in the canonical layout: indentation by bracket nesting, one
// blank (or none) between tokens by their kinds, `=` aligned in runs of
// one-line attributes, trailing comments aligned in runs, heredoc text and
// comments untouched. Only blanks change, comments included. Works on tokens
// alone, so any input, however broken, gives a text. Like the reference, it
// removes the blank between tokens of invalid input that then lex as one
// (`! =` becomes `!=`, `1 .5` becomes `1.5`); in valid HCL every token stays.
std::string Format(std::string_view src);

// One token as the layout sees it: its kind, its text and the number of
// blanks written before it. The layout rewrites `spaces` only.
struct LayoutToken {
  TokenType type = TokenType::Nil;
  std::string_view bytes;
  int spaces = 0;
};

// Rewrites the `spaces` of a token sequence (without the final EOF) into the
// canonical layout, in place. Used by Format and by generated text.
void LayOut(std::span<LayoutToken> tokens);

// Number of grapheme clusters in s, line breaks included ("\r\n" is one),
// each stray byte of invalid UTF-8 counting as one: the width the layout
// gives a token when aligning columns.
int CountColumns(std::string_view s);

}  // namespace cw::hcl::write
