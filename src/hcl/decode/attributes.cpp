// Lookup of an attribute by name in a body's attribute list.
#include "hcl/decode/body.h"

namespace cw::hcl {

const Attribute* Attributes::Find(std::string_view name) const {
  for (const Attribute& a : items)
    if (a.name == name) return &a;
  return nullptr;
}

}  // namespace cw::hcl
