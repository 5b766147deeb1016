// Hover: the evaluated value of the local under the cursor.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "server/cw/store.h"
#include "server/logger/logger.h"
#include "server/ast/position.h"

namespace cw::server {

// (local name, "local") when the cursor word is `local.<name>` (the name may
// be empty for `local.`), else (word, "null").
std::pair<std::string, std::string> GetHoverTargetWithContext(logger::Logger& log,
                                                              const Store& store,
                                                              ast::TextPosition position);

// The Markdown shown for the local `name` of a stored unit configuration: `name = <value>`
// in an HCL code fence, the value taken from the configuration's value form. nullopt when
// the local did not evaluate (absent from the configuration's locals, no value form, or a
// value the HCL writer cannot render).
std::optional<std::string> RenderLocalHover(const Store& store, const std::string& name);

}  // namespace cw::server
