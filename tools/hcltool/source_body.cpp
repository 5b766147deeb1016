// Choice of syntax by file name for the subcommands that read bodies.
#include "source_body.h"

#include "hcl/syntax/parser.h"

namespace hcltool {

// The test is a case-sensitive suffix match, so "a.JSON" selects native syntax, while a name that
// is exactly ".json" selects JSON.
bool IsJsonFileName(std::string_view filename) {
  constexpr std::string_view kSuffix = ".json";
  return filename.size() >= kSuffix.size() &&
         filename.substr(filename.size() - kSuffix.size()) == kSuffix;
}

std::optional<SourceBody> ParseSourceBody(std::string_view src, std::string_view filename,
                                          std::string* error) {
  // JSON-named files are refused rather than parsed as native syntax. The error pointer may be
  // null, and callers must handle nullopt.
  if (IsJsonFileName(filename)) {
    if (error) *error = "the JSON syntax is not available in this build";
    return std::nullopt;
  }
  cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(src, filename);
  SourceBody out{cw::hcl::NativeBody(file), std::move(file.diags)};
  return out;
}

}  // namespace hcltool
