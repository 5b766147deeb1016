// Depth-first walks over the native-syntax tree with enter and leave notifications.
#pragma once

#include <functional>
#include <vector>

#include "hcl/syntax/tree.h"

namespace cw::hcl::syntax {

// The direct children of a node in the reference's walk order:
//   Body: its Attributes group, then its Blocks group
//   Attributes: each attribute (source order); Blocks: each block
//   Block: its body; Attribute: its expression
//   ChildScope: its expression
//   expressions: as documented on each node type in tree.h; the key, value
//   and condition of a ForExpr come wrapped in their ChildScope nodes unless
//   `child_scopes` is false, in which case the wrapped expressions are
//   returned directly (the form the parse JSON prints).
// Appends to `out`.
void AppendChildren(const Node& node, std::vector<const Node*>& out, bool child_scopes = true);
std::vector<const Node*> Children(const Node& node, bool child_scopes = true);

// Receives the notifications of Walk.
class Walker {
 public:
  virtual ~Walker() = default;
  // Called before the node's children are walked.
  virtual void Enter(const Node& node) = 0;
  // Called after the node's children were walked (also for leaves).
  virtual void Leave(const Node& node) = 0;
};

// Walks `root` and everything below it depth first: Enter(node), the
// children in walk order (recursively), Leave(node). Iterative, so any
// tree depth is safe. ChildScope nodes are visited unless `child_scopes`
// is false.
void Walk(const Node& root, Walker& walker, bool child_scopes = true);

// Walk with functions instead of a Walker object; either may be empty.
void Walk(const Node& root, const std::function<void(const Node&)>& enter,
          const std::function<void(const Node&)>& leave, bool child_scopes = true);

}  // namespace cw::hcl::syntax
