// A source file read as a body in the syntax its name selects, for the body-reading subcommands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic.h"

namespace hcltool {

struct SourceBody {
  cw::hcl::BodyPtr body;           // never null
  cw::hcl::Diagnostics parse_diags;
};

// True when `filename` selects the JSON syntax (it ends in ".json").
bool IsJsonFileName(std::string_view filename);

// Parses `src` in the syntax `filename` selects (native unless the name ends
// in ".json") and returns its body with the parse diagnostics. nullopt, with
// a message in `error`, when that syntax cannot be read by this build.
std::optional<SourceBody> ParseSourceBody(std::string_view src, std::string_view filename,
                                          std::string* error);

}  // namespace hcltool
