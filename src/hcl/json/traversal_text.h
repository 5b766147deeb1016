// Absolute traversals written in a JSON string, in the native syntax (`var.list[0].name`).
#pragma once

#include <optional>
#include <string_view>

#include "hcl/diag/range.h"
#include "hcl/syntax/traversal.h"

namespace cw::hcl::json::detail {

struct TraversalText {
  Traversal traversal;
  std::string_view root;  // the root name, viewing `text`
};

// Reads `text` (whose first byte is at `start`) as a whole absolute
// traversal: a name, then `.name`, legacy `.0`, `[0]` or `["key"]` steps,
// blanks and line breaks between tokens allowed. nullopt for anything else
// (splats, computed keys, templates with interpolations, trailing text).
std::optional<TraversalText> ParseTraversalText(std::string_view text, FileName filename, Pos start);

}  // namespace cw::hcl::json::detail
