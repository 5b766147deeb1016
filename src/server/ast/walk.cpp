// Reference walks.
#include "server/ast/walk.h"

#include "hcl/syntax/walker.h"
#include "server/ast/position.h"

namespace cw::ast {

// Only the first two steps are compared. With root `local` and name `x`, `local.x` and
// `local.x.y[0]` are reported, while `local` alone and a reference whose second step is not an
// attribute step are skipped.
void WalkReferences(const hcl::syntax::Body* body, std::string_view root, std::string_view name,
                    const ReferenceVisitor& visitor) {
  if (body == nullptr) return;
  hcl::syntax::Walk(*body,
                    [&](const hcl::syntax::Node& node) {
                      const auto* expr = node.As<hcl::syntax::ScopeTraversalExpr>();
                      if (expr == nullptr) return;
                      const hcl::Traversal& t = expr->traversal;
                      if (t.size() < 2 || !t[0].IsRoot() || t[0].name != root || !t[1].IsAttr() ||
                          t[1].name != name) {
                        return;
                      }
                      // The range comes from TraverseAttrIdentRange, so for `local.foo` it covers
                      // `foo` without the dot, which is the text a rename replaces.
                      visitor(*expr, TraverseAttrIdentRange(t[1]));
                    },
                    {});
}

}  // namespace cw::ast
