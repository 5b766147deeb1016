// Lexer of the HCL native syntax (placeholder until the scanner lands).
#include "hcl/syntax/lexer.h"

namespace cw::hcl {

namespace {
LexResult lexEOFOnly(std::string_view src, std::shared_ptr<const std::string> filename, Pos start) {
  LexResult r;
  Pos end{start.line, start.column, start.byte + static_cast<int64_t>(src.size())};
  r.tokens.push_back(Token{TokenType::EOF_, src.substr(src.size()), Range{std::move(filename), end, end}});
  return r;
}
}  // namespace

LexResult LexConfig(std::string_view src, std::shared_ptr<const std::string> filename, Pos start) {
  return lexEOFOnly(src, std::move(filename), start);
}
LexResult LexExpression(std::string_view src, std::shared_ptr<const std::string> filename, Pos start) {
  return lexEOFOnly(src, std::move(filename), start);
}
LexResult LexTemplate(std::string_view src, std::shared_ptr<const std::string> filename, Pos start) {
  return lexEOFOnly(src, std::move(filename), start);
}
bool IsValidIdentifier(std::string_view) { return false; }

}  // namespace cw::hcl
