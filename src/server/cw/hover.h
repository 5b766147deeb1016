// Hover: the evaluated value of the local under the cursor. Documents carry no
// evaluated configuration yet, so every hover answers empty contents; the
// cursor analysis is in place for when they do.
#pragma once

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

}  // namespace cw::server
