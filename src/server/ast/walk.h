// Walks over a body looking for references to a name under a root (`local.x`).
#pragma once

#include <functional>
#include <string_view>

#include "hcl/diag/range.h"
#include "hcl/syntax/tree.h"

namespace cw::ast {

// Receives a reference and the range of its second step's name.
using ReferenceVisitor =
    std::function<void(const hcl::syntax::ScopeTraversalExpr& expr, const hcl::Range& nameRange)>;

// Calls visitor, in walk order, for every scope traversal anywhere in body
// whose first step is the root `root` and whose second step is the attribute
// step `name` (later steps do not matter). The range is the name without its
// dot. A null body visits nothing.
void WalkReferences(const hcl::syntax::Body* body, std::string_view root, std::string_view name,
                    const ReferenceVisitor& visitor);

}  // namespace cw::ast
