// Child order of every node kind and the iterative depth-first walk.
#include "hcl/syntax/walker.h"

namespace cw::hcl::syntax {

// Appends the direct children of `node` to the end of `out` and never clears it. Walk relies on
// this to stack each node's children onto one shared vector. A null pointer can be pushed here
// (for example when a Body's `attributes` is null); Walk skips such entries.
void AppendChildren(const Node& node, std::vector<const Node*>& out, bool child_scopes) {
  // An absent expression pushes nothing, even when its scope exists. With scopes enabled and
  // present, the ChildScope is pushed instead, and its own case below yields the expression one
  // level deeper.
  auto scoped = [&](const ChildScope* scope, const Expr* expr) {
    if (!expr) return;
    if (child_scopes && scope) {
      out.push_back(scope);
    } else {
      out.push_back(expr);
    }
  };
  // There is no default case, so a kind that is not listed has no children.
  switch (node.kind) {
    case NodeKind::Body: {
      const auto& b = static_cast<const Body&>(node);
      out.push_back(b.attributes);
      out.push_back(b.blocks);
      return;
    }
    case NodeKind::Attributes:
      for (const Attribute* a : static_cast<const Attributes&>(node).items) out.push_back(a);
      return;
    case NodeKind::Blocks:
      for (const Block* b : static_cast<const Blocks&>(node).items) out.push_back(b);
      return;
    case NodeKind::Block:
      out.push_back(static_cast<const Block&>(node).body);
      return;
    case NodeKind::Attribute:
      out.push_back(static_cast<const Attribute&>(node).expr);
      return;
    case NodeKind::ChildScope:
      out.push_back(static_cast<const ChildScope&>(node).expr);
      return;
    case NodeKind::LiteralValueExpr:
    case NodeKind::ScopeTraversalExpr:
    case NodeKind::AnonSymbolExpr:
      return;
    case NodeKind::RelativeTraversalExpr:
      out.push_back(static_cast<const RelativeTraversalExpr&>(node).source);
      return;
    case NodeKind::FunctionCallExpr:
      for (const Expr* a : static_cast<const FunctionCallExpr&>(node).args) out.push_back(a);
      return;
    case NodeKind::ConditionalExpr: {
      const auto& c = static_cast<const ConditionalExpr&>(node);
      out.push_back(c.condition);
      out.push_back(c.true_result);
      out.push_back(c.false_result);
      return;
    }
    case NodeKind::IndexExpr: {
      const auto& i = static_cast<const IndexExpr&>(node);
      out.push_back(i.collection);
      out.push_back(i.key);
      return;
    }
    case NodeKind::TupleConsExpr:
      for (const Expr* e : static_cast<const TupleConsExpr&>(node).exprs) out.push_back(e);
      return;
    case NodeKind::ObjectConsExpr:
      // Each item contributes its key and then its value, so two items give key0, value0, key1,
      // value1.
      for (const ObjectConsItem& it : static_cast<const ObjectConsExpr&>(node).items) {
        out.push_back(it.key);
        out.push_back(it.value);
      }
      return;
    case NodeKind::ObjectConsKeyExpr: {
      const auto& k = static_cast<const ObjectConsKeyExpr&>(node);
      // A bare-name key is a literal, not an expression to visit.
      if (k.LiteralName().empty()) out.push_back(k.wrapped);
      return;
    }
    case NodeKind::ForExpr: {
      const auto& f = static_cast<const ForExpr&>(node);
      out.push_back(f.collection);
      // The collection always comes first, followed by the key, value and condition in that order.
      // For example, with `child_scopes` false and no key or condition, the children are the
      // collection and then `value_expr`.
      scoped(f.key_scope, f.key_expr);
      scoped(f.value_scope, f.value_expr);
      scoped(f.cond_scope, f.cond_expr);
      return;
    }
    case NodeKind::SplatExpr: {
      const auto& s = static_cast<const SplatExpr&>(node);
      out.push_back(s.source);
      out.push_back(s.each);
      return;
    }
    case NodeKind::BinaryOpExpr: {
      const auto& b = static_cast<const BinaryOpExpr&>(node);
      out.push_back(b.lhs);
      out.push_back(b.rhs);
      return;
    }
    case NodeKind::UnaryOpExpr:
      out.push_back(static_cast<const UnaryOpExpr&>(node).operand);
      return;
    case NodeKind::TemplateExpr:
      for (const Expr* e : static_cast<const TemplateExpr&>(node).parts) out.push_back(e);
      return;
    case NodeKind::TemplateJoinExpr:
      out.push_back(static_cast<const TemplateJoinExpr&>(node).tuple);
      return;
    case NodeKind::TemplateWrapExpr:
      out.push_back(static_cast<const TemplateWrapExpr&>(node).wrapped);
      return;
    case NodeKind::ParenthesesExpr:
      out.push_back(static_cast<const ParenthesesExpr&>(node).expr);
      return;
  }
}

std::vector<const Node*> Children(const Node& node, bool child_scopes) {
  std::vector<const Node*> out;
  AppendChildren(node, out, child_scopes);
  return out;
}

namespace {

// Adapts two callbacks to the Walker interface. An empty function is simply not called.
class FunctionWalker : public Walker {
 public:
  FunctionWalker(const std::function<void(const Node&)>& enter, const std::function<void(const Node&)>& leave)
      : enter_(enter), leave_(leave) {}
  void Enter(const Node& n) override {
    if (enter_) enter_(n);
  }
  void Leave(const Node& n) override {
    if (leave_) leave_(n);
  }

 private:
  // These members are references, so the callbacks must outlive this object. The Walk overload
  // below keeps it alive only for the duration of the call.
  const std::function<void(const Node&)>& enter_;
  const std::function<void(const Node&)>& leave_;
};

}  // namespace

void Walk(const Node& root, Walker& walker, bool child_scopes) {
  // An explicit stack of (node, index of its next child) keeps deep trees
  // off the call stack. Children of every open node live in one shared
  // vector, each frame owning a slice of it.
  struct Frame {
    const Node* node;
    size_t first;  // first child in `children`
    size_t next;   // next child to visit
    size_t end;
  };
  std::vector<Frame> stack;
  std::vector<const Node*> children;
  // Enter fires before the node's children are gathered. The new frame owns the slice [first, end)
  // at the current tail of `children`.
  auto open = [&](const Node* n) {
    walker.Enter(*n);
    size_t first = children.size();
    AppendChildren(*n, children, child_scopes);
    stack.push_back(Frame{n, first, first, children.size()});
  };
  open(&root);
  while (!stack.empty()) {
    // `top` refers into `stack`, which open() may grow and reallocate. The child pointer is read
    // and `next` is advanced before open() runs, and the loop continues immediately so that `top`
    // is never touched afterwards.
    Frame& top = stack.back();
    if (top.next < top.end) {
      const Node* child = children[top.next++];
      // A null child gets neither Enter nor Leave.
      if (child) open(child);
      continue;
    }
    const Node* done = top.node;
    // Frames above this one have already truncated their slices, so this node's slice is the tail
    // of the vector. For example, root children [A,B] form frame [0,2). A's child a1 makes the
    // vector [A,B,a1] with frame [2,3). Closing A truncates back to [A,B], so B's children start
    // at index 2.
    children.resize(top.first);
    stack.pop_back();
    // Leave runs after the pop, once the node's whole subtree has been left.
    walker.Leave(*done);
  }
}

void Walk(const Node& root, const std::function<void(const Node&)>& enter,
          const std::function<void(const Node&)>& leave, bool child_scopes) {
  FunctionWalker w(enter, leave);
  Walk(root, w, child_scopes);
}

}  // namespace cw::hcl::syntax
