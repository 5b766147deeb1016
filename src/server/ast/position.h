// Conversions between protocol positions (zero-based) and HCL positions (one-based).
#pragma once

#include "hcl/diag/range.h"
#include "hcl/syntax/traversal.h"
#include "server/lsp/protocol.h"

namespace cw::ast {

// Line and character plus one; byte offset 0.
hcl::Pos ToHCLPos(lsp::Position p);

// Line and column minus one, each clamped to the protocol's unsigned range.
lsp::Position FromHCLPos(const hcl::Pos& p);

// Start and end converted with FromHCLPos; file name and bytes dropped.
lsp::Range FromHCLRange(const hcl::Range& r);

// The range of an attribute step's name alone: the step's range (which
// begins at its dot) with the start moved one column and one byte right.
hcl::Range TraverseAttrIdentRange(const hcl::Traverser& step);

}  // namespace cw::ast
