// Building the node index in one walk, and finding the node at a position.
#include "server/ast/indexed_ast.h"

#include <algorithm>
#include <cstdio>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/walker.h"

namespace cw::ast {

namespace syn = hcl::syntax;

// Writes "[startLine:startColumn-endLine:endColumn] " in front of the kind name; four 64-bit
// numbers fit in the buffer.
std::string IndexedNode::String() const {
  const hcl::Range& r = node->range;
  char buf[128];
  std::snprintf(buf, sizeof buf, "[%lld:%lld-%lld:%lld] ", static_cast<long long>(r.start.line),
                static_cast<long long>(r.start.column), static_cast<long long>(r.end.line),
                static_cast<long long>(r.end.column));
  return std::string(buf) + node->KindName();
}

// A line outside the index gives an empty span. Otherwise, the slice from offsets_[l] to
// offsets_[l + 1] holds the nodes starting on that line, in walk order.
std::span<const IndexedNode* const> NodeIndex::At(int64_t line) const {
  if (line < 0 || line >= LineCount()) return {};
  const size_t l = static_cast<size_t>(line);
  return std::span<const IndexedNode* const>(nodes_.data() + offsets_[l],
                                             offsets_[l + 1] - offsets_[l]);
}

NodeIndex NodeIndex::FromEntries(
    const std::vector<std::pair<int64_t, const IndexedNode*>>& entries) {
  NodeIndex index;
  int64_t maxLine = -1;
  for (const auto& [line, node] : entries) maxLine = std::max(maxLine, line);
  // With no entries the index stays empty, so every At call returns an empty span.
  if (maxLine < 0) return index;
  // A counting sort by line keeps the walk order within each line.
  index.offsets_.assign(static_cast<size_t>(maxLine) + 2, 0);
  for (const auto& [line, node] : entries) ++index.offsets_[static_cast<size_t>(line) + 1];
  for (size_t l = 1; l < index.offsets_.size(); ++l) index.offsets_[l] += index.offsets_[l - 1];
  index.nodes_.resize(entries.size());
  // next holds each line's current write position, starting at the start of that line's slice.
  std::vector<uint32_t> next(index.offsets_.begin(), index.offsets_.end() - 1);
  for (const auto& [line, node] : entries) index.nodes_[next[static_cast<size_t>(line)]++] = node;
  return index;
}

// An attribute is keyed by its name and a block by its first label; a later node with the same key
// replaces the earlier one. Any other node is not stored, and the returned text says why.
std::optional<std::string> Scope::Add(const IndexedNode* node) {
  if (const auto* attr = node->As<syn::Attribute>()) {
    map_[std::string(attr->name)] = node;
    return std::nullopt;
  }
  if (const auto* block = node->As<syn::Block>()) {
    if (block->labels.empty()) return "invalid node type Block without a label";
    map_[std::string(block->labels.front())] = node;
    return std::nullopt;
  }
  return std::string("invalid node type ") + node->node->KindName();
}

// Returns nullptr when no node is stored under the name.
const IndexedNode* Scope::Find(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second;
}

// ---- Predicates ----------------------------------------------------------------

namespace {

// needsLabel guarantees that labels.front() exists for callers that read it, such as
// GetNodeIncludeLabel.
bool isBlockOfType(const IndexedNode* node, std::string_view type, bool needsLabel) {
  if (node == nullptr) return false;
  const auto* block = node->As<syn::Block>();
  return block != nullptr && block->type == type && (!needsLabel || !block->labels.empty());
}

}  // namespace

bool IsAttribute(const IndexedNode* node) {
  return node != nullptr && node->Kind() == syn::NodeKind::Attribute;
}

bool IsLocalsBlock(const IndexedNode* node) { return isBlockOfType(node, "locals", false); }
bool IsIncludeBlock(const IndexedNode* node) { return isBlockOfType(node, "include", true); }
bool IsDependencyBlock(const IndexedNode* node) { return isBlockOfType(node, "dependency", true); }

// A local is an attribute whose parent is an Attributes group, whose parent is a Body, whose
// parent is a locals block.
bool IsLocalAttribute(const IndexedNode* node) {
  if (node == nullptr) return false;
  const IndexedNode* group = node->parent;
  if (group == nullptr || group->Kind() != syn::NodeKind::Attributes) return false;
  const IndexedNode* body = group->parent;
  if (body == nullptr || body->Kind() != syn::NodeKind::Body) return false;
  return IsLocalsBlock(body->parent);
}

// The node itself is tested first, then each ancestor up to the root.
const IndexedNode* FindFirstParentMatch(const IndexedNode* node, NodePredicate predicate) {
  for (; node != nullptr; node = node->parent) {
    if (predicate(node)) return node;
  }
  return nullptr;
}

// Finds the nearest attribute enclosing the node, then the nearest include block enclosing that
// attribute; if either is missing the result is nullopt.
std::optional<std::string> GetNodeIncludeLabel(const IndexedNode* node) {
  const IndexedNode* attr = FindFirstParentMatch(node, IsAttribute);
  if (attr == nullptr) return std::nullopt;
  const IndexedNode* block = FindFirstParentMatch(attr, IsIncludeBlock);
  if (block == nullptr) return std::nullopt;
  return std::string(block->As<syn::Block>()->labels.front());
}

std::optional<std::string> GetNodeDependencyLabel(const IndexedNode* node) {
  const IndexedNode* attr = FindFirstParentMatch(node, IsAttribute);
  // Only nodes inside a dependency block's config_path attribute yield the dependency's label.
  if (attr == nullptr || attr->As<syn::Attribute>()->name != "config_path") return std::nullopt;
  const IndexedNode* block = FindFirstParentMatch(attr, IsDependencyBlock);
  if (block == nullptr) return std::nullopt;
  return std::string(block->As<syn::Block>()->labels.front());
}

// ---- Building --------------------------------------------------------------------

class IndexBuilder : public syn::Walker {
 public:
  explicit IndexBuilder(IndexedAST& out) : out_(out) {}

  // Parents are entered before their children, so the stack top is the parent, and its own parent
  // links are already set when IsLocalAttribute follows them.
  void Enter(const syn::Node& node) override {
    const IndexedNode* parent = stack_.empty() ? nullptr : stack_.back();
    // Nodes live in fixed arrays of kChunk entries that are never resized, so the pointers handed
    // to parents, scopes and the index stay valid. used_ starts at kChunk, so the first Enter
    // allocates.
    if (used_ == kChunk) {
      out_.chunks_.push_back(std::make_unique<IndexedNode[]>(kChunk));
      used_ = 0;
    }
    IndexedNode* self = &out_.chunks_.back()[used_++];
    *self = IndexedNode{parent, &node};
    // The first node without a parent becomes the root.
    if (parent == nullptr && out_.root_ == nullptr) out_.root_ = self;
    stack_.push_back(self);
    // Empty attribute and block groups carry line 0; nothing has a negative line.
    entries_.emplace_back(std::max<int64_t>(node.range.start.line, 0), self);
    if (IsLocalAttribute(self)) {
      out_.locals_.Add(self);
    } else if (IsIncludeBlock(self)) {
      out_.includes_.Add(self);
    }
  }

  // Leave pairs with Enter, keeping the stack equal to the ancestors of the node being walked.
  void Leave(const syn::Node&) override { stack_.pop_back(); }

  static std::shared_ptr<const IndexedAST> Build(syn::File file) {
    auto ast = std::make_shared<IndexedAST>();
    ast->file_ = std::move(file);
    // The file is moved in before the walk, so the stored node pointers come from the AST's own
    // file.
    ast->positions_ = PositionMap(ast->file_.bytes);
    // A file without a body gets no index and no root.
    if (ast->file_.body != nullptr) {
      IndexBuilder builder(*ast);
      syn::Walk(*ast->file_.body, builder);
      ast->index_ = NodeIndex::FromEntries(builder.entries_);
    }
    return ast;
  }

 private:
  static constexpr size_t kChunk = 1024;

  IndexedAST& out_;
  std::vector<const IndexedNode*> stack_;
  std::vector<std::pair<int64_t, const IndexedNode*>> entries_;
  size_t used_ = kChunk;
};

std::shared_ptr<const IndexedAST> IndexAST(syn::File file) {
  return IndexBuilder::Build(std::move(file));
}

ParseResult ParseHCLFile(std::string_view fileName, std::string_view contents) {
  syn::File file = syn::ParseConfig(contents, fileName, hcl::Pos{1, 1, 0});
  ParseResult result;
  if (file.diags.HasErrors()) result.errors = file.diags;
  result.ast = IndexAST(std::move(file));
  return result;
}

// ---- Lookup ------------------------------------------------------------------------

const IndexedNode* IndexedAST::FindNodeAt(hcl::Pos pos) const {
  const int64_t line = pos.line;
  const int64_t column = pos.column;
  const std::span<const IndexedNode* const> onLine = index_.At(line);
  if (onLine.empty()) return nullptr;

  // The last node starting at or left of the column: among nodes starting at
  // the same column the later one is the inner one.
  const IndexedNode* candidate = nullptr;
  // Within a line, walk order puts parents before children, so scanning from the back finds the
  // innermost node starting at or before the column.
  for (auto it = onLine.rbegin(); it != onLine.rend(); ++it) {
    if ((*it)->Range().start.column <= column) {
      candidate = *it;
      break;
    }
  }
  // Left of everything on the line (indentation): start from the last node
  // of the nearest earlier line and let the climb find the enclosing node.
  for (int64_t l = line - 1; candidate == nullptr && l >= 1; --l) {
    const std::span<const IndexedNode* const> earlier = index_.At(l);
    if (!earlier.empty()) candidate = earlier.back();
  }

  for (; candidate != nullptr; candidate = candidate->parent) {
    const hcl::Pos& end = candidate->Range().end;
    if (line < end.line || (line == end.line && column < end.column)) return candidate;
  }
  return nullptr;
}

}  // namespace cw::ast
