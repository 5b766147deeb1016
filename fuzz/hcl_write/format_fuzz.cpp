// libFuzzer target: formatting any input ends and changes nothing but blanks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hcl/write/format.h"

namespace {

// The text without its blanks.
std::string withoutBlanks(std::string_view s) {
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
  // A byte-order mark at the very start is skipped like a blank.
  std::string_view body = src.substr(0, 3) == "\xEF\xBB\xBF" ? src.substr(3) : src;
  if (withoutBlanks(body) != withoutBlanks(out)) std::abort();
  return 0;
}
