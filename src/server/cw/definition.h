// Go to definition: from an include block to the included file, from a dependency's
// `config_path` to that unit's configuration, from `local.<name>` to the name in its `locals` block.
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

// The file that the include labelled `label` pulls in, as recorded in the document's
// evaluated configuration; a relative path is taken from the document's directory, as the
// configuration library resolves it. nullopt without a configuration or such an include.
std::optional<std::string> FindIncludeTarget(logger::Logger& log, const Store& store,
                                             const std::string& fileName, const std::string& label);

// The configuration file of the first dependency named `label` in the document's evaluated
// configuration, resolved as the configuration library resolves it (a directory names its
// default configuration file), and only when that file exists ("Dependency does not exist"
// is logged otherwise). A `config_path` that is not a known text has nothing to follow.
std::optional<std::string> FindDependencyTarget(logger::Logger& log, const Store& store,
                                                const std::string& fileName, const std::string& label);

}  // namespace cw::server
