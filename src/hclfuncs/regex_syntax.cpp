// Compiling regular expressions in the reference's RE2 dialect, with its syntax-error texts.
#include "hclfuncs/regex_syntax.h"

namespace cw::hclfuncs {

namespace {

// Maps RE2 error codes to the reference's wording; any code not listed falls to the internal-error
// text.
const char* codeText(re2::RE2::ErrorCode code) {
  switch (code) {
    case re2::RE2::ErrorBadEscape: return "invalid escape sequence";
    case re2::RE2::ErrorBadCharClass: return "invalid character class";
    case re2::RE2::ErrorBadCharRange: return "invalid character class range";
    case re2::RE2::ErrorMissingBracket: return "missing closing ]";
    case re2::RE2::ErrorMissingParen: return "missing closing )";
    case re2::RE2::ErrorUnexpectedParen: return "unexpected )";
    case re2::RE2::ErrorTrailingBackslash: return "trailing backslash at end of expression";
    case re2::RE2::ErrorRepeatArgument: return "missing argument to repetition operator";
    case re2::RE2::ErrorRepeatSize: return "invalid repeat count";
    case re2::RE2::ErrorRepeatOp: return "invalid nested repetition operator";
    case re2::RE2::ErrorBadPerlOp: return "invalid or unsupported Perl syntax";
    case re2::RE2::ErrorBadUTF8: return "invalid UTF-8";
    case re2::RE2::ErrorBadNamedCapture: return "invalid named capture";
    case re2::RE2::ErrorPatternTooLarge: return "expression too large";
    default: return "regexp/syntax: internal error";
  }
}

}  // namespace

hcl::Result<std::shared_ptr<const re2::RE2>, RegexSyntaxError> CompileRegex(std::string_view pattern) {
  using R = hcl::Result<std::shared_ptr<const re2::RE2>, RegexSyntaxError>;
  re2::RE2::Options options;
  // Logging is off so that a bad pattern gives only the returned error and writes nothing to the
  // log.
  options.set_log_errors(false);
  options.set_encoding(re2::RE2::Options::EncodingUTF8);
  // Passing both data and size compiles exactly the bytes of the view, which need not end in a
  // NUL.
  auto re = std::make_shared<const re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  // error_arg is the offending fragment of the pattern, and it becomes the text shown between
  // backticks.
  if (!re->ok()) return R::Fail(RegexSyntaxError{codeText(re->error_code()), re->error_arg()});
  return R(std::shared_ptr<const re2::RE2>(re));
}

std::string RegexParseErrorText(const RegexSyntaxError& error) {
  // With code "missing closing )" and text "(a", this yields: error parsing regexp: missing
  // closing ): `(a`.
  return "error parsing regexp: " + error.code + ": `" + error.text + "`";
}

}  // namespace cw::hclfuncs
