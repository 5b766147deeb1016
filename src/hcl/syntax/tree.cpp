// Node kind names, node helpers and the arena that owns a parse's nodes.
#include "hcl/syntax/tree.h"

#include <algorithm>
#include <cstdint>

namespace cw::hcl::syntax {

// Spells each kind as its enumerator name. The "Node" fallback below covers values outside the
// enum and keeps the result non-null.
const char* KindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Body: return "Body";
    case NodeKind::Attributes: return "Attributes";
    case NodeKind::Blocks: return "Blocks";
    case NodeKind::Block: return "Block";
    case NodeKind::Attribute: return "Attribute";
    case NodeKind::ChildScope: return "ChildScope";
    case NodeKind::LiteralValueExpr: return "LiteralValueExpr";
    case NodeKind::ScopeTraversalExpr: return "ScopeTraversalExpr";
    case NodeKind::RelativeTraversalExpr: return "RelativeTraversalExpr";
    case NodeKind::FunctionCallExpr: return "FunctionCallExpr";
    case NodeKind::ConditionalExpr: return "ConditionalExpr";
    case NodeKind::IndexExpr: return "IndexExpr";
    case NodeKind::TupleConsExpr: return "TupleConsExpr";
    case NodeKind::ObjectConsExpr: return "ObjectConsExpr";
    case NodeKind::ObjectConsKeyExpr: return "ObjectConsKeyExpr";
    case NodeKind::ForExpr: return "ForExpr";
    case NodeKind::SplatExpr: return "SplatExpr";
    case NodeKind::AnonSymbolExpr: return "AnonSymbolExpr";
    case NodeKind::BinaryOpExpr: return "BinaryOpExpr";
    case NodeKind::UnaryOpExpr: return "UnaryOpExpr";
    case NodeKind::TemplateExpr: return "TemplateExpr";
    case NodeKind::TemplateJoinExpr: return "TemplateJoinExpr";
    case NodeKind::TemplateWrapExpr: return "TemplateWrapExpr";
    case NodeKind::ParenthesesExpr: return "ParenthesesExpr";
  }
  return "Node";
}

// Same scheme as KindName, with "Operation" as the fallback for values outside the enum.
const char* OperationName(Operation op) {
  switch (op) {
    case Operation::LogicalOr: return "LogicalOr";
    case Operation::LogicalAnd: return "LogicalAnd";
    case Operation::LogicalNot: return "LogicalNot";
    case Operation::Equal: return "Equal";
    case Operation::NotEqual: return "NotEqual";
    case Operation::GreaterThan: return "GreaterThan";
    case Operation::GreaterThanOrEqual: return "GreaterThanOrEqual";
    case Operation::LessThan: return "LessThan";
    case Operation::LessThanOrEqual: return "LessThanOrEqual";
    case Operation::Add: return "Add";
    case Operation::Subtract: return "Subtract";
    case Operation::Multiply: return "Multiply";
    case Operation::Divide: return "Divide";
    case Operation::Modulo: return "Modulo";
    case Operation::Negate: return "Negate";
  }
  return "Operation";
}

// Linear scan in source order that returns the first match; an absent name gives nullptr.
const Attribute* Attributes::Find(std::string_view name) const {
  for (const Attribute* a : items) {
    if (a->name == name) return a;
  }
  return nullptr;
}

// `resource "a" "b" {` gives the range from the start of `resource` to the closing quote of "b";
// an unlabelled block gives the type's range alone.
Range Block::DefRange() const {
  const Range& last = label_ranges.empty() ? type_range : label_ranges.back();
  return Range{type_range.filename, type_range.start, last.end};
}

// Key first, then value. An empty name is skipped, so `for v in xs` gives just [v], and a scope
// with no owner defines nothing.
std::vector<std::string_view> ChildScope::LocalNames() const {
  std::vector<std::string_view> names;
  if (!owner) return names;
  if (!owner->key_var.empty()) names.push_back(owner->key_var);
  if (!owner->value_var.empty()) names.push_back(owner->value_var);
  return names;
}

std::string_view ObjectConsKeyExpr::LiteralName() const {
  // A parenthesized key is always evaluated, whatever it wraps; a missing wrapped expression also
  // gives "".
  if (force_non_literal || !wrapped) return {};
  if (const auto* t = wrapped->As<ScopeTraversalExpr>()) {
    // Only a one-step name is literal: a key written `a.b` gives "" and is evaluated.
    if (t->traversal.size() == 1) return t->traversal[0].name;
    return {};
  }
  // The parser turns the words true, false and null into literals; as a key
  // they are still just names.
  if (const auto* l = wrapped->As<LiteralValueExpr>()) {
    const Value& v = l->value;
    if (v.IsNull()) return "null";
    if (v.IsKnown() && v.type().IsBool() && !v.IsMarked()) return v.AsBool() ? "true" : "false";
  }
  return {};
}

bool TemplateExpr::IsStringLiteral() const {
  // A template with no parts gives false, as does one with two parts such as `"a${x}"`.
  return parts.size() == 1 && parts[0]->kind == NodeKind::LiteralValueExpr;
}

Range StartRange(const Expr& expr) {
  // Iterative: the operand chains of binary operators can be long.
  const Expr* e = &expr;
  // Each case either returns the range it wants or moves to the sub-expression that starts where
  // the expression starts. For `a + b * c` the loop goes from the BinaryOpExpr to `a` and returns
  // a's range; for `(x)` it returns x's range, not the parenthesis.
  for (;;) {
    switch (e->kind) {
      case NodeKind::FunctionCallExpr: {
        const auto* c = static_cast<const FunctionCallExpr*>(e);
        return Range{c->name_range.filename, c->name_range.start, c->open_paren_range.end};
      }
      case NodeKind::ConditionalExpr:
        e = static_cast<const ConditionalExpr*>(e)->condition;
        continue;
      case NodeKind::IndexExpr:
        return static_cast<const IndexExpr*>(e)->open_range;
      case NodeKind::TupleConsExpr:
        return static_cast<const TupleConsExpr*>(e)->open_range;
      case NodeKind::ObjectConsExpr:
        return static_cast<const ObjectConsExpr*>(e)->open_range;
      case NodeKind::ObjectConsKeyExpr:
        e = static_cast<const ObjectConsKeyExpr*>(e)->wrapped;
        continue;
      case NodeKind::ForExpr:
        return static_cast<const ForExpr*>(e)->open_range;
      case NodeKind::SplatExpr:
        e = static_cast<const SplatExpr*>(e)->source;
        continue;
      case NodeKind::BinaryOpExpr:
        e = static_cast<const BinaryOpExpr*>(e)->lhs;
        continue;
      case NodeKind::UnaryOpExpr:
        return static_cast<const UnaryOpExpr*>(e)->symbol_range;
      case NodeKind::TemplateExpr: {
        const auto* t = static_cast<const TemplateExpr*>(e);
        // An empty template has no part to descend into, so its whole range is used.
        if (t->parts.empty()) return t->range;
        e = t->parts[0];
        continue;
      }
      case NodeKind::TemplateJoinExpr:
        e = static_cast<const TemplateJoinExpr*>(e)->tuple;
        continue;
      case NodeKind::TemplateWrapExpr:
        e = static_cast<const TemplateWrapExpr*>(e)->wrapped;
        continue;
      case NodeKind::ParenthesesExpr:
        e = static_cast<const ParenthesesExpr*>(e)->expr;
        continue;
      default:
        return e->range;
    }
  }
}

NodeArena::~NodeArena() {
  // Destroys in reverse creation order, later nodes first. The member blocks_ is released only
  // after this body, so each destructor still runs on live memory. Trivially destructible nodes
  // are never listed and just vanish with their block.
  for (auto it = dtors_.rbegin(); it != dtors_.rend(); ++it) it->destroy(it->object);
}

void NodeArena::Reserve(size_t nodes) {
  // Most nodes need no destructor; literals and traversals do.
  dtors_.reserve(nodes / 4);
  // One block for the whole tree when the hint is right: nodes, their child
  // lists and names average under 128 bytes.
  firstBlock_ = std::clamp<size_t>(nodes * 128, kMinBlock, kMaxBlock);
}

void* NodeArena::Allocate(size_t size, size_t align) {
  // Padding to the next multiple of `align`: with cur_ at an address ending in 5 and align 8, 5 %
  // 8 = 5 and pad is 3. align must be nonzero; New and CopyList pass alignof and CopyString passes
  // 1.
  size_t pad = cur_ ? (align - reinterpret_cast<uintptr_t>(cur_) % align) % align : 0;
  if (!cur_ || pad + size > left_) {
    // Blocks grow with the parse so that small inputs stay small and large
    // ones need few blocks.
    size_t blockSize = std::max<size_t>(size + align, std::min<size_t>(firstBlock_ << std::min<size_t>(blocks_.size(), 8), kMaxBlock));
    blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize]));
    reserved_ += blockSize;
    cur_ = blocks_.back().get();
    left_ = blockSize;
    // Recomputed for the new block, whose address has its own alignment.
    pad = (align - reinterpret_cast<uintptr_t>(cur_) % align) % align;
  }
  char* p = cur_ + pad;
  cur_ = p + size;
  left_ -= pad + size;
  return p;
}

}  // namespace cw::hcl::syntax
