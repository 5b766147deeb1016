// libFuzzer target: formatting any input ends, and keeps every token of input the lexer accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hcl/syntax/lexer.h"
#include "hcl/write/format.h"

namespace {

bool sameTokens(std::string_view a, std::string_view b) {
  auto ta = cw::hcl::LexConfig(a, nullptr).tokens;
  auto tb = cw::hcl::LexConfig(b, nullptr).tokens;
  if (ta.size() != tb.size()) return false;
  for (size_t i = 0; i < ta.size(); ++i) {
    if (ta[i].type != tb[i].type || ta[i].bytes != tb[i].bytes) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  std::string out = cw::hcl::write::Format(src);
  // Where the lexer finds no error only blanks may change (with errors the
  // reference itself may put blanks into template text).
  if (cw::hcl::LexConfig(src, nullptr).diags.empty() && !sameTokens(src, out)) std::abort();

  return 0;
}
