// Compiling regular expressions in the reference's RE2 dialect, with its syntax-error texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <re2/re2.h>

#include "hcl/value/result.h"

namespace cw::hclfuncs {

// Why a pattern did not compile: the reference's wording of the problem
// ("missing closing ]") and the offending part of the pattern ("[").
struct RegexSyntaxError {
  std::string code;
  std::string text;
};

// Compiles `pattern` (UTF-8, Perl classes, leftmost-first matching, memory
// bounded by RE2's default budget). Never logs.
hcl::Result<std::shared_ptr<const re2::RE2>, RegexSyntaxError> CompileRegex(std::string_view pattern);

// "error parsing regexp: CODE: `TEXT`", the reference's general error text.
std::string RegexParseErrorText(const RegexSyntaxError& error);

}  // namespace cw::hclfuncs
