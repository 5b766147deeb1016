// Choice of syntax by file name for the subcommands that read bodies.
#include "source_body.h"

#include "hcl/json/parser.h"
#include "hcl/syntax/parser.h"

namespace hcltool {

bool IsJsonFileName(std::string_view filename) {
  constexpr std::string_view kSuffix = ".json";
  return filename.size() >= kSuffix.size() &&
         filename.substr(filename.size() - kSuffix.size()) == kSuffix;
}

std::optional<SourceBody> ParseSourceBody(std::string_view src, std::string_view filename,
                                          std::string* error) {
  (void)error;
  if (IsJsonFileName(filename)) {
    cw::hcl::json::File file = cw::hcl::json::ParseFile(src, filename);
    return SourceBody{file.body, std::move(file.diags)};
  }
  cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(src, filename);
  SourceBody out{cw::hcl::NativeBody(file), std::move(file.diags)};
  return out;
}

}  // namespace hcltool
