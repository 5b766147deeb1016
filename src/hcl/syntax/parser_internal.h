// Shared pieces of the parser's translation units: the token peeker, the parser state and text helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/token.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::syntax::detail {

// A token as the parser sees it: the token itself, or a newline standing in
// for a line comment that swallowed its line break (its range is then the
// whole comment's, as the reference reports it).
struct Tok {
  TokenType type = TokenType::Nil;
  const Token* src = nullptr;  // null for the zero token of unset ranges

  const Range& range() const;
  std::string_view bytes() const { return src ? src->bytes : std::string_view(); }
};

// From a's start to b's end, whatever their order (the reference's
// RangeBetween; after errors b may be the zero range).
inline Range Between(const Range& a, const Range& b) { return Range{a.filename, a.start, b.end}; }

// "file:line,col-col" or "file:line,col-line,col", as messages quote ranges.
std::string RangeString(const Range& r);
// A Go-style double-quoted rendering of s (as the %q verb writes it).
std::string GoQuote(std::string_view s);
// unicode.IsSpace: the White_Space characters.
bool IsSpaceRune(int32_t cp);
// Byte length of the first grapheme cluster of s (1 for an invalid byte).
size_t FirstClusterLen(std::string_view s);
// Trims White_Space characters from the left / right of s.
std::string_view TrimLeftSpace(std::string_view s);
std::string_view TrimRightSpace(std::string_view s);

}  // namespace cw::hcl::syntax::detail
