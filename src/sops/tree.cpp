// Lookups in the document tree.
#include "sops/tree.h"

namespace cw::sops {

const Node* Node::Find(const std::string& key) const {
  if (kind != Kind::Map) return nullptr;
  for (const Entry& e : entries) {
    if (!e.comment && e.key == key) return &e.Value();
  }
  return nullptr;
}

}  // namespace cw::sops
