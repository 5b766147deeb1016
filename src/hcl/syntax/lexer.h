// Lexer of the HCL native syntax: source bytes to tokens, never failing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hcl/syntax/token.h"

namespace cw::hcl {

// Lexes a whole configuration file (bodies, attributes, blocks). `start` is
// the position of src[0], normally line 1 column 1 byte 0. Tokens view src;
// the caller keeps src alive. Any input, including invalid UTF-8 and
// unterminated strings, gives a token list ending with EOF plus diagnostics.
//
// Every byte of src is in exactly one token except a leading UTF-8 byte
// order mark and the spaces and tabs between tokens (normal mode only); a
// tool that rebuilds the text takes those from the gaps between the tokens'
// byte ranges.
LexResult LexConfig(std::string_view src, FileName filename,
                    Pos start = {1, 1, 0});

// Lexes a standalone expression; the same token rules as LexConfig.
LexResult LexExpression(std::string_view src, FileName filename,
                        Pos start = {1, 1, 0});

// Lexes a bare template: text with ${...} and %{...} sequences, where the
// text itself is StringLit tokens (no surrounding quotes).
LexResult LexTemplate(std::string_view src, FileName filename,
                      Pos start = {1, 1, 0});

// What a text is lexed as: LexConfig, LexExpression or LexTemplate.
enum class LexMode : uint8_t { Config, Expression, Template };

// Lexes like the functions above, into `out`: its tokens and diagnostics are
// replaced, but the token list keeps its storage, so a caller lexing text
// after text (a parser on every keystroke) does not allocate anew each time.
void LexInto(LexResult& out, LexMode mode, std::string_view src, FileName filename,
             Pos start = {1, 1, 0});

// True when s is one whole identifier (a letter or underscore, then letters,
// digits, underscores and dashes, Unicode letters included).
bool IsValidIdentifier(std::string_view s);

}  // namespace cw::hcl
