// Traversals: a root name or a source value followed by attribute, index and splat steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/range.h"
#include "hcl/value/value.h"

namespace cw::hcl {

// One step of a traversal, with the source range it was written at.
//   Root:  `name` — the variable a scope traversal starts from (`var` in var.x).
//   Attr:  `.name` — the range starts at the dot.
//   Index: `[key]` or the legacy `.0` — `key` is the constant key; an unknown
//          value when the key could not be determined (after a syntax error).
//   Splat: `.*` or `[*]` — only in traversals built by callers, never by the
//          parser (the parser makes a SplatExpr instead).
struct Traverser {
  enum class Kind : uint8_t { Root, Attr, Index, Splat };

  Kind kind = Kind::Root;
  std::string name;  // Root and Attr
  Value key;         // Index
  Range range;

  bool IsRoot() const { return kind == Kind::Root; }
  bool IsAttr() const { return kind == Kind::Attr; }
  bool IsIndex() const { return kind == Kind::Index; }
  bool IsSplat() const { return kind == Kind::Splat; }
};

// A sequence of steps. An absolute traversal starts with a Root step
// (`var.x[0]`); a relative one does not (`.x[0]`, applied to some value).
using Traversal = std::vector<Traverser>;

// True when the traversal is empty or does not start with a Root step.
bool IsRelative(const Traversal& t);
// The root name of an absolute traversal; "" for a relative one.
std::string_view RootName(const Traversal& t);
// The range from the first step's start to the last step's end; a
// default range when t is empty.
Range SourceRange(const Traversal& t);

}  // namespace cw::hcl
