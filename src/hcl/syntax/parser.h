// Parser of the HCL native syntax: configuration files, standalone expressions and templates.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hcl/diag/diagnostic.h"
#include "hcl/syntax/token.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::syntax {

// Deepest nesting of brackets, parentheses, blocks, templates, template
// directives, unary operators and splats the parser accepts, and the
// highest operator or traversal chain. Beyond it the parser reports
// "Nesting too deep" and stops descending, so that hostile input cannot
// exhaust the stack; real configurations stay far below it.
inline constexpr int kMaxNestingDepth = 500;

// Parses a configuration file. `filename` is recorded in every range;
// `start` is the position of src[0]. Never fails: any input gives a File
// with a body (partial after errors) and the diagnostics of the lexer and
// the parser, with the reference's texts and ranges.
File ParseConfig(std::string_view src, std::string_view filename, Pos start = {1, 1, 0});

// Parses one expression, newlines allowed anywhere (as inside parentheses);
// text after the expression gives "Extra characters after expression".
ParsedExpr ParseExpression(std::string_view src, std::string_view filename,
                           Pos start = {1, 1, 0});

// Parses a bare template: literal text with ${...} interpolations and
// %{...} directives, as the content of a heredoc without its markers.
ParsedExpr ParseTemplate(std::string_view src, std::string_view filename,
                         Pos start = {1, 1, 0});

// The value of one QuotedLit (escapes processed: \n \r \t \" \\ \uXXXX
// \UXXXXXXXX, $${ and %%{) or StringLit token ($${ and %%{ only), and the
// diagnostics for malformed escapes. Other token types give "".
std::string ParseStringLiteralToken(const Token& tok, Diagnostics& diags);

}  // namespace cw::hcl::syntax
