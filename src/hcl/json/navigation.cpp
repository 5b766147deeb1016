// Naming where an offset lies in a JSON file, for the text diagnostics writer.
#include <string>
#include <vector>

#include "hcl/json/parser.h"

namespace cw::hcl::json {

std::string ContextString(const Tree& tree, int64_t byte_offset) {
  // Only objects and arrays are stepped into: a scalar property is the
  // thing the diagnostic is about, not a place around it.
  auto container = [&](const Node* n) {
    return (n->kind == Kind::Object || n->kind == Kind::Array) && n->range.ContainsOffset(byte_offset);
  };
  std::string out;
  bool first = true;  // the leading step's dot is left out
  const Node* at = tree.root;
  while (at) {
    const Node* inner = nullptr;
    if (const auto* obj = at->As<ObjectNode>()) {
      for (const ObjectAttr& a : obj->attrs) {
        if (!container(a.value)) continue;
        if (!first) out += '.';
        out += a.Name();
        inner = a.value;
        break;
      }
    } else if (const auto* arr = at->As<ArrayNode>()) {
      for (size_t i = 0; i < arr->values.size(); ++i) {
        if (!container(arr->values[i])) continue;
        out += '[' + std::to_string(i) + ']';
        inner = arr->values[i];
        break;
      }
    }
    at = inner;
    first = false;
  }
  return out;
}

}  // namespace cw::hcl::json
