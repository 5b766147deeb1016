// The process-wide table of file names that ranges point into.
#include <mutex>
#include <string>
#include <unordered_set>

#include "hcl/diag/range.h"

namespace cw::hcl {

namespace {

struct NameTable {
  std::mutex mu;
  // Elements of an unordered_set never move, so pointers to them stay valid
  // as the table grows.
  std::unordered_set<std::string> names;
};

NameTable& table() {
  // Never destroyed: ranges may still be read while static objects of
  // other files are torn down.
  static NameTable* t = new NameTable;
  return *t;
}

}  // namespace

FileName FileName::Intern(std::string_view name) {
  if (name.empty()) return FileName();
  NameTable& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return FileName(&*t.names.emplace(name).first);
}

const std::string& FileName::str() const {
  static const std::string* empty = new std::string;
  return name_ ? *name_ : *empty;
}

}  // namespace cw::hcl
