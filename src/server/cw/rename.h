// Rename of locals, and the two pieces definition and references share with
// it: the local under the cursor and the places where its name stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/range.h"
#include "hcl/syntax/tree.h"
#include "server/ast/position.h"
#include "server/cw/store.h"
#include "server/logger/logger.h"

namespace cw::ast {
class IndexedAST;
}

namespace cw::server {

inline constexpr std::string_view kContextLocal = "local";
inline constexpr std::string_view kContextNull = "null";

// The symbol under the cursor: a local's name and the range of the name alone.
struct RenameTarget {
  std::string name;
  std::string context = std::string(kContextNull);  // "local" or "null"
  ast::TextRange identRange;

  bool IsNull() const { return context == kContextNull; }
  friend bool operator==(const RenameTarget&, const RenameTarget&) = default;
};

// One place where the symbol's name stands in a document.
struct Occurrence {
  std::string file;  // the file name, not the URI
  ast::TextRange range;
  bool isDefinition = false;
  friend bool operator==(const Occurrence&, const Occurrence&) = default;
};

// True when `name` is a letter or '_' followed by letters, digits, '_' and
// '-' (ASCII only): a name HCL accepts for an attribute.
bool IsValidIdentifier(std::string_view name);

// Whether the HCL position lies in the HCL range, end exclusive (lines and
// columns compared; byte offsets ignored).
bool rangeContainsPosition(const hcl::Range& range, hcl::Pos position);

// The local a reference `local.<name>...` names when the position lies on
// `local.<name>` itself; the null target otherwise.
RenameTarget traversalTarget(const ast::IndexedAST& tree, const hcl::syntax::ScopeTraversalExpr& expr,
                             hcl::Pos position);

// The local under the cursor: a `local.<name>` reference, or the name of an
// attribute of a `locals` block. Logs "No AST found for rename" and "No node
// at position" at debug level when it finds no node.
RenameTarget GetRenameTarget(logger::Logger& log, const Store& store, ast::TextPosition position);

// The local's definition in the document's locals scope, as zero or one
// occurrence.
std::vector<Occurrence> definitionOccurrences(const RenameTarget& target,
                                              const std::string& fileName,
                                              const ast::IndexedAST& tree);

// The definition and every `local.<name>` reference in the document (string
// templates, function arguments and nested blocks included), sorted by
// start line, then start character. None for the null target.
std::vector<Occurrence> FindAllOccurrences(const RenameTarget& target, const std::string& fileName,
                                           const Store& store);

// What a rename would start from: the local's name and the range it stands in.
struct RenamePlaceholder {
  std::string text;
  ast::TextRange range;
  friend bool operator==(const RenamePlaceholder&, const RenamePlaceholder&) = default;
};

// One replacement of a range of the document by new text.
struct TextReplacement {
  ast::TextRange range;
  std::string newText;
  friend bool operator==(const TextReplacement&, const TextReplacement&) = default;
};

// The placeholder and range of the local under the cursor, or nullopt.
std::optional<RenamePlaceholder> GetPrepareRename(logger::Logger& log, const Store& store,
                                                  ast::TextPosition position);

// The replacements renaming the local under the cursor to newName across the
// document, in document order; nullopt for an invalid name (logged as "Rejecting
// invalid identifier"), no local, or no occurrence.
std::optional<std::vector<TextReplacement>> GetRenameEdits(logger::Logger& log, const Store& store,
                                                           const std::string& fileName,
                                                           ast::TextPosition position,
                                                           const std::string& newName);

}  // namespace cw::server
