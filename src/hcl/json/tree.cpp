// Node helpers and the tree's cache of native-syntax parses of its strings.
#include "hcl/json/tree.h"

#include "hcl/syntax/parser.h"

namespace cw::hcl::json {

Range Node::StartRange() const {
  if (const auto* o = As<ObjectNode>()) return o->open_range;
  if (const auto* a = As<ArrayNode>()) return a->open_range;
  return range;
}

const syntax::ParsedExpr& Tree::NativeExpression(const StringNode& s) const {
  std::lock_guard<std::mutex> lock(native_mu_);
  auto& slot = native_[&s];
  if (!slot) {
    slot = std::make_unique<const syntax::ParsedExpr>(
        syntax::ParseExpression(s.value, s.range.Filename(), s.range.start));
  }
  return *slot;
}

}  // namespace cw::hcl::json
