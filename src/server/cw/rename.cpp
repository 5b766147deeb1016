// Locals under the cursor, their occurrences, and rename edits.
#include "server/cw/rename.h"

#include <algorithm>

#include <re2/re2.h>

#include "server/ast/indexed_ast.h"
#include "server/ast/position.h"
#include "server/ast/walk.h"

namespace cw::server {

namespace syn = hcl::syntax;

// The anchors and FullMatch require the whole string to match, and the first class needs one
// character, so an empty name fails. "my-local" and "_x1" pass; "1x" and "a.b" fail.
bool IsValidIdentifier(std::string_view name) {
  // Built once; RE2 matching is thread-safe and never backtracks.
  static const RE2 hclIdentifierRE("^[A-Za-z_][A-Za-z0-9_-]*$");
  return RE2::FullMatch(name, hclIdentifierRE);
}

// The start is inclusive and the end exclusive on the end line. Lines strictly between accept any
// column. For example, range 3:5–3:9 contains 3:5 through 3:8 but not 3:9 or 3:4.
bool rangeContainsPosition(const hcl::Range& range, hcl::Pos position) {
  const int64_t line = position.line;
  const int64_t column = position.column;
  if (line < range.start.line || line > range.end.line) return false;
  if (line == range.start.line && column < range.start.column) return false;
  if (line == range.end.line && column >= range.end.column) return false;
  return true;
}

RenameTarget traversalTarget(const ast::IndexedAST& tree, const syn::ScopeTraversalExpr& expr,
                             hcl::Pos position) {
  const hcl::Traversal& t = expr.traversal;
  if (t.size() < 2 || !t[0].IsRoot() || t[0].name != kContextLocal || !t[1].IsAttr()) return {};
  // The span runs from the start of `local` to the end of the name step. So a cursor on a later
  // step, like `.b` in `local.a.b`, gives the null target.
  hcl::Range span = t[0].range;
  span.end = t[1].range.end;
  if (!rangeContainsPosition(span, position)) return {};
  // The returned range is that of the name's identifier alone, without the dot, converted back to
  // text positions.
  return RenameTarget{t[1].name, std::string(kContextLocal),
                      tree.Positions().FromHCL(ast::TraverseAttrIdentRange(t[1]))};
}

RenameTarget GetRenameTarget(logger::Logger& log, const Store& store, ast::TextPosition position) {
  if (store.ast == nullptr) {
    log.Debug("No AST found for rename");
    return {};
  }
  // The one converted position serves both the node lookup and the containment checks below.
  const hcl::Pos at = store.ast->Positions().ToHCL(position);
  const ast::IndexedNode* node = store.ast->FindNodeAt(at);
  if (node == nullptr) {
    log.Debug("No node at position", "line", position.line, "character", position.byte);
    return {};
  }
  if (const auto* expr = node->As<syn::ScopeTraversalExpr>()) {
    return traversalTarget(*store.ast, *expr, at);
  }
  // Outside a traversal, the nearest enclosing attribute must belong to a locals block. The cursor
  // must also lie on its name: a cursor inside the value expression finds the attribute but fails
  // the name-range check.
  const ast::IndexedNode* attrNode = ast::FindFirstParentMatch(node, ast::IsAttribute);
  if (attrNode == nullptr || !ast::IsLocalAttribute(attrNode)) return {};
  const auto* attr = attrNode->As<syn::Attribute>();
  if (!rangeContainsPosition(attr->name_range, at)) return {};
  return RenameTarget{std::string(attr->name), std::string(kContextLocal),
                      store.ast->Positions().FromHCL(attr->name_range)};
}

std::vector<Occurrence> definitionOccurrences(const RenameTarget& target,
                                              const std::string& fileName,
                                              const ast::IndexedAST& tree) {
  // Only locals have definitions here. A name missing from the locals index, or indexed by a node
  // that is not an attribute, yields no occurrence.
  if (target.context != kContextLocal) return {};
  const ast::IndexedNode* node = tree.Locals().Find(target.name);
  if (node == nullptr) return {};
  const auto* attr = node->As<syn::Attribute>();
  if (attr == nullptr) return {};
  return {Occurrence{fileName, tree.Positions().FromHCL(attr->name_range), true}};
}

std::vector<Occurrence> FindAllOccurrences(const RenameTarget& target, const std::string& fileName,
                                           const Store& store) {
  if (target.IsNull() || store.ast == nullptr) return {};
  // The definition goes in first, then every reference the walk reports, each converted to text
  // positions.
  std::vector<Occurrence> out = definitionOccurrences(target, fileName, *store.ast);
  ast::WalkReferences(store.ast->HCLFile().body, target.context, target.name,
                      [&](const syn::ScopeTraversalExpr&, const hcl::Range& nameRange) {
                        out.push_back(Occurrence{fileName, store.ast->Positions().FromHCL(nameRange), false});
                      });
  // Sorts by start line, then by start byte. The stable sort keeps insertion order for equal
  // starts, so the definition stays ahead of any reference at the same place.
  std::stable_sort(out.begin(), out.end(), [](const Occurrence& a, const Occurrence& b) {
    if (a.range.start.line != b.range.start.line) return a.range.start.line < b.range.start.line;
    return a.range.start.byte < b.range.start.byte;
  });
  return out;
}

std::optional<RenamePlaceholder> GetPrepareRename(logger::Logger& log, const Store& store,
                                                  ast::TextPosition position) {
  RenameTarget target = GetRenameTarget(log, store, position);
  if (target.IsNull()) return std::nullopt;
  // The placeholder text is the current name and the range covers only that name.
  return RenamePlaceholder{target.name, target.identRange};
}

std::optional<std::vector<TextReplacement>> GetRenameEdits(logger::Logger& log, const Store& store,
                                                           const std::string& fileName,
                                                           ast::TextPosition position,
                                                           const std::string& newName) {
  // Validation comes before any tree work, so an invalid name is rejected even when the cursor is
  // on no local.
  if (!IsValidIdentifier(newName)) {
    log.Debug("Rejecting invalid identifier", "newName", newName);
    return std::nullopt;
  }
  RenameTarget target = GetRenameTarget(log, store, position);
  if (target.IsNull()) return std::nullopt;
  std::vector<Occurrence> occurrences = FindAllOccurrences(target, fileName, store);
  // An empty occurrence list gives nullopt, not an empty set of edits.
  if (occurrences.empty()) return std::nullopt;
  std::vector<TextReplacement> edits;
  // Each range covers the name alone, so `local.` before a reference stays untouched and only the
  // name changes.
  for (const Occurrence& o : occurrences) edits.push_back(TextReplacement{o.range, newName});
  return edits;
}

}  // namespace cw::server
