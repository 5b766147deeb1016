// The syntax tree of a document with its node index by line and its locals and includes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"
#include "hcl/syntax/tree.h"
#include "server/ast/position.h"

namespace cw::ast {

// One syntax node and the node that encloses it. Parent links form the path
// from the node up to the file body (whose parent is null). Nodes are owned by
// their IndexedAST.
struct IndexedNode {
  const IndexedNode* parent = nullptr;
  const hcl::syntax::Node* node = nullptr;

  const hcl::Range& Range() const { return node->range; }
  hcl::syntax::NodeKind Kind() const { return node->kind; }
  template <class T>
  const T* As() const {
    return node->As<T>();
  }
  // "[startLine:startColumn-endLine:endColumn] Kind", e.g. "[2:3-2:15] Attribute".
  std::string String() const;
};

// Nodes by the one-based line their range starts on; within a line in the
// order the walk entered them (a node before everything inside it). Empty
// attribute and block groups start on line 0, which no search reaches.
class NodeIndex {
 public:
  // The nodes starting on `line`; empty for lines without any.
  std::span<const IndexedNode* const> At(int64_t line) const;
  // One past the highest line with a node.
  int64_t LineCount() const {
    return offsets_.empty() ? 0 : static_cast<int64_t>(offsets_.size()) - 1;
  }

  // Builds the index from (line, node) pairs in walk order.
  static NodeIndex FromEntries(const std::vector<std::pair<int64_t, const IndexedNode*>>& entries);

 private:
  // Nodes grouped by line, in one array; line l owns [offsets_[l], offsets_[l+1]).
  std::vector<uint32_t> offsets_;
  std::vector<const IndexedNode*> nodes_;
};

// Named nodes: attributes by name, blocks by first label.
class Scope {
 public:
  // Stores an attribute under its name or a labelled block under its first
  // label; a later node with the same key replaces the earlier. Any other
  // node is refused with "invalid node type <Kind>" (a programming error the
  // index builder never makes).
  std::optional<std::string> Add(const IndexedNode* node);
  // The node stored under `name`, or nullptr.
  const IndexedNode* Find(std::string_view name) const;
  const std::map<std::string, const IndexedNode*, std::less<>>& Entries() const { return map_; }

 private:
  std::map<std::string, const IndexedNode*, std::less<>> map_;
};

// A parsed document with its lookup structures, built once and read-only
// afterwards. Owns the tree and every IndexedNode.
class IndexedAST {
 public:
  // The parser's result; `HCLFile().body` is never null.
  const hcl::syntax::File& HCLFile() const { return file_; }
  const NodeIndex& Index() const { return index_; }
  // Attributes of `locals` blocks (at any depth) by name; the last in source order wins.
  const Scope& Locals() const { return locals_; }
  // Labelled `include` blocks by first label; the last in source order wins.
  const Scope& Includes() const { return includes_; }
  // The IndexedNode of the file body (the root of every parent chain).
  const IndexedNode* Root() const { return root_; }
  // Conversions between protocol and HCL positions in this document.
  const PositionMap& Positions() const { return positions_; }

  // The innermost node at a one-based line and column (the byte offset is
  // ignored), or nullptr. Looks only at the nodes starting on that line (or,
  // when the position lies left of all of them, at the last node of the
  // nearest earlier line with nodes) and climbs parents until a node whose
  // range ends after the position.
  const IndexedNode* FindNodeAt(hcl::Pos pos) const;

 private:
  friend class IndexBuilder;

  hcl::syntax::File file_;
  PositionMap positions_{std::string_view()};
  // Stable addresses for parent links: nodes live in fixed-size chunks.
  std::vector<std::unique_ptr<IndexedNode[]>> chunks_;
  const IndexedNode* root_ = nullptr;
  NodeIndex index_;
  Scope locals_;
  Scope includes_;
};

// The indexed tree (never null) and the parser's diagnostics when any of
// them is an error (empty otherwise). A tree is built for any input.
struct ParseResult {
  std::shared_ptr<const IndexedAST> ast;
  hcl::Diagnostics errors;
};

// Indexes a parsed file in one walk: every node by start line, the locals
// and the labelled includes. Takes the file over.
std::shared_ptr<const IndexedAST> IndexAST(hcl::syntax::File file);

// Parses `contents` as HCL native syntax named `fileName` (ranges start at
// line 1, column 1, byte 0) and indexes the tree, partial or not.
ParseResult ParseHCLFile(std::string_view fileName, std::string_view contents);

// ---- Node predicates ----------------------------------------------------------

bool IsAttribute(const IndexedNode* node);
// A block of type "locals".
bool IsLocalsBlock(const IndexedNode* node);
// A block of type "include" with at least one label.
bool IsIncludeBlock(const IndexedNode* node);
// A block of type "dependency" with at least one label.
bool IsDependencyBlock(const IndexedNode* node);
// A node whose parent is an attribute group, grandparent a body and
// great-grandparent a `locals` block: an attribute defining a local.
bool IsLocalAttribute(const IndexedNode* node);

using NodePredicate = bool (*)(const IndexedNode*);

// The first of node, its parent, its grandparent, ... that satisfies
// `predicate`, or nullptr.
const IndexedNode* FindFirstParentMatch(const IndexedNode* node, NodePredicate predicate);

// The first label of the labelled `include` block around the nearest
// attribute enclosing node (any attribute of the block counts).
std::optional<std::string> GetNodeIncludeLabel(const IndexedNode* node);

// The first label of the labelled `dependency` block whose `config_path`
// attribute encloses node.
std::optional<std::string> GetNodeDependencyLabel(const IndexedNode* node);

}  // namespace cw::ast
