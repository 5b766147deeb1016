// Traversal helpers.
#include "hcl/syntax/traversal.h"

namespace cw::hcl {

// An empty traversal counts as relative, so RootName gives "" for it.
bool IsRelative(const Traversal& t) { return t.empty() || !t.front().IsRoot(); }

std::string_view RootName(const Traversal& t) {
  if (IsRelative(t)) return {};
  return t.front().name;
}

Range SourceRange(const Traversal& t) {
  if (t.empty()) return Range{};
  // Uses the first step's file name; `var.x[0]` spans from `var` to `]`.
  return Range{t.front().range.filename, t.front().range.start, t.back().range.end};
}

}  // namespace cw::hcl
