// Fuzz target: lexing arbitrary bytes must never crash or hang, must keep
// every source byte in a token, and must keep every range inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hcl/syntax/lexer.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkRange(const cw::hcl::Range& r, size_t size) {
  check(r.start.byte >= 0 && r.end.byte >= r.start.byte && static_cast<size_t>(r.end.byte) <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);

  cw::hcl::LexResult lexed = cw::hcl::LexConfig(src, cw::hcl::FileName());
  check(!lexed.tokens.empty() && lexed.tokens.back().type == cw::hcl::TokenType::EOF_);
  // A leading byte order mark is skipped, not tokenized.
  int64_t at = src.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (const cw::hcl::Token& t : lexed.tokens) {
    // Only spaces and tabs may lie between tokens; every other byte is in one.
    for (int64_t b = at; b < t.range.start.byte; b++) check(src[b] == ' ' || src[b] == '\t');
    check(t.range.start.byte >= at);
    check(t.bytes == src.substr(t.range.start.byte, t.bytes.size()));
    check(t.range.end.byte - t.range.start.byte == static_cast<int64_t>(t.bytes.size()));
    at = t.range.end.byte;
  }
  check(at == static_cast<int64_t>(size));
  for (const cw::hcl::Diagnostic& d : lexed.diags) {
    if (d.subject) checkRange(*d.subject, size);
  }

  cw::hcl::LexResult tmpl = cw::hcl::LexTemplate(src, cw::hcl::FileName());
  check(!tmpl.tokens.empty() && tmpl.tokens.back().type == cw::hcl::TokenType::EOF_);
  check(tmpl.tokens.back().range.end.byte == static_cast<int64_t>(size));
  if (cw::hcl::IsValidIdentifier(src)) check(size > 0 && src.find_first_of(" \n\"{") == std::string_view::npos);

  return 0;
}
