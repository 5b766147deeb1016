// Go to definition: from `local.<name>` to the name in its `locals` block.
// Include and dependency targets are recognised; following them needs the
// evaluated configuration, which documents do not carry yet.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "hcl/syntax/tree.h"
#include "server/ast/position.h"
#include "server/cw/store.h"
#include "server/logger/logger.h"

namespace cw::server {

inline constexpr std::string_view kContextInclude = "include";
inline constexpr std::string_view kContextDependency = "dependency";

// What the cursor is on: (include label, "include"), (dependency label,
// "dependency"), (local name, "local") or ("", "null"), tried in this order.
std::pair<std::string, std::string> GetDefinitionTargetWithContext(logger::Logger& log,
                                                                   const Store& store,
                                                                   ast::TextPosition position);

// The local's name when expr is `local.<name>...`.
std::optional<std::string> traversalDefinitionTarget(const hcl::syntax::ScopeTraversalExpr& expr);

// The range of the local's name in its `locals` block (in the same document) when
// the cursor is on a `local.<name>` reference of that same name.
std::optional<ast::TextRange> FindLocalDefinition(logger::Logger& log, const Store& store,
                                                  const std::string& fileName,
                                                  ast::TextPosition position,
                                                  const std::string& name);

}  // namespace cw::server
