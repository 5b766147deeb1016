// Definition targets from the syntax tree.
#include "server/cw/definition.h"

#include "server/ast/indexed_ast.h"
#include "server/ast/position.h"
#include "server/cw/rename.h"

namespace cw::server {

namespace syn = hcl::syntax;

std::optional<std::string> traversalDefinitionTarget(const syn::ScopeTraversalExpr& expr) {
  const hcl::Traversal& t = expr.traversal;
  if (t.size() < 2 || !t[0].IsRoot() || t[0].name != kContextLocal || !t[1].IsAttr()) {
    return std::nullopt;
  }
  return t[1].name;
}

std::pair<std::string, std::string> GetDefinitionTargetWithContext(logger::Logger& log,
                                                                   const Store& store,
                                                                   ast::TextPosition position) {
  const std::pair<std::string, std::string> none{"", std::string(kContextNull)};
  if (store.ast == nullptr) {
    log.Debug("No AST found");
    return none;
  }
  const ast::IndexedNode* node = store.ast->FindNodeAt(store.ast->Positions().ToHCL(position));
  if (node == nullptr) {
    log.Debug("No node found at", "line", position.line, "character", position.byte);
    return none;
  }
  if (std::optional<std::string> label = ast::GetNodeIncludeLabel(node)) {
    log.Debug("Found include", "label", *label);
    return {*label, std::string(kContextInclude)};
  }
  if (std::optional<std::string> label = ast::GetNodeDependencyLabel(node)) {
    log.Debug("Found dependency", "label", *label);
    return {*label, std::string(kContextDependency)};
  }
  if (const auto* expr = node->As<syn::ScopeTraversalExpr>()) {
    if (std::optional<std::string> name = traversalDefinitionTarget(*expr)) {
      log.Debug("Found traversal target", "name", *name, "context", kContextLocal);
      return {*name, std::string(kContextLocal)};
    }
  }
  log.Debug("No definition found at", "line", position.line, "character", position.byte);
  return none;
}

std::optional<ast::TextRange> FindLocalDefinition(logger::Logger& log, const Store& store,
                                                  const std::string& fileName,
                                                  ast::TextPosition position,
                                                  const std::string& name) {
  RenameTarget target = GetRenameTarget(log, store, position);
  if (target.context != kContextLocal || target.name != name) return std::nullopt;
  for (const Occurrence& o : FindAllOccurrences(target, fileName, store)) {
    if (o.isDefinition) return o.range;
  }
  return std::nullopt;
}

}  // namespace cw::server
