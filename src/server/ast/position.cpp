// Position conversions.
#include "server/ast/position.h"

#include <cstdint>
#include <limits>

namespace cw::ast {

namespace {

// Protocol positions reach 2^32-1; HCL positions stop at 2^31-1, past the end
// of any text the lexer accepts, so a clamped position still lies after
// every node.
int32_t clampToHCL(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

uint32_t clampToProtocol(int64_t v) {
  if (v < 0) return 0;
  if (v > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

}  // namespace

hcl::Pos ToHCLPos(lsp::Position p) {
  return hcl::Pos{clampToHCL(static_cast<int64_t>(p.line) + 1), clampToHCL(static_cast<int64_t>(p.character) + 1), 0};
}

lsp::Position FromHCLPos(const hcl::Pos& p) {
  return lsp::Position{clampToProtocol(p.line - 1), clampToProtocol(p.column - 1)};
}

lsp::Range FromHCLRange(const hcl::Range& r) {
  return lsp::Range{FromHCLPos(r.start), FromHCLPos(r.end)};
}

hcl::Range TraverseAttrIdentRange(const hcl::Traverser& step) {
  hcl::Range r = step.range;
  r.start.column += 1;
  r.start.byte += 1;
  return r;
}

}  // namespace cw::ast
