// Parser of the HCL JSON syntax: a configuration file to its body, with the reference's diagnostics.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/json/tree.h"

namespace cw::hcl::json {

// Deepest nesting of objects and arrays the parser descends into. Deeper
// values give "Nesting too deep" and are skipped (as the native syntax does
// at the same depth), so that hostile input cannot exhaust the stack.
inline constexpr int kMaxNestingDepth = 500;

// A parsed JSON configuration file. Copies share the tree.
struct File {
  // The root body; never null. When the root value is not an object or an
  // array of objects it is an empty body (the diagnostics say why).
  BodyPtr body;
  // The source text as given to the parser (a view into the tree's copy).
  std::string_view bytes;
  // The parser's diagnostics, in the reference's order and wording.
  Diagnostics diags;
  // Owns every node; the body holds it too.
  std::shared_ptr<const Tree> tree;
};

// Parses `bytes` as a JSON configuration file; `filename` is recorded in
// every range. Never fails: any input gives a File with a body.
File ParseFile(std::string_view bytes, std::string_view filename);

// The body of a value of a parsed tree (an object, an array of objects, or
// anything else, which then reports itself as mistyped when read). Keeps
// the tree alive.
BodyPtr MakeBody(std::shared_ptr<const Tree> tree, const Node& value);

// Where in the file's nesting `byte_offset` is, as the text diagnostics
// writer names the enclosing block: the property names and array indexes
// of the objects and arrays around it ("resource.web[0].tags"); "" at the
// top level.
std::string ContextString(const Tree& tree, int64_t byte_offset);

}  // namespace cw::hcl::json
