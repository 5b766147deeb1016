// libFuzzer target: formatting any input ends and changes nothing but blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hcl/write/format.h"

namespace {

// The text without its blanks and without a leading byte-order mark, which
// the lexer skips like a blank.
std::string withoutBlanks(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  std::string out = cw::hcl::write::Format(src);
  // Only blanks may differ. (Re-lexing may still split or join tokens where the
  // input is not valid HCL, e.g. `! =` becomes `!=`, exactly as the reference
  // formatter does.)
  if (withoutBlanks(src) != withoutBlanks(out)) std::abort();
  return 0;
}
