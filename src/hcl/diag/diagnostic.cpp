// Diagnostics list operations and range helpers.
#include "hcl/diag/diagnostic.h"

#include <algorithm>
#include <iterator>

namespace cw::hcl {

// The two ranges are compared by byte offset only, and a tie keeps a's position. For example, a at
// bytes 10–20 and b at bytes 5–15 give a start of 5 taken from b and an end of 20 taken from a.
Range RangeBetween(const Range& a, const Range& b) {
  Range r;
  r.filename = a.filename;
  r.start = a.start.byte <= b.start.byte ? a.start : b.start;
  r.end = a.end.byte >= b.end.byte ? a.end : b.end;
  return r;
}

void Diagnostics::Append(Diagnostics&& other) {
  // When this list is empty, the other vector is taken over whole instead of being moved element
  // by element.
  if (items_.empty()) {
    items_ = std::move(other.items_);
    return;
  }
  items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                std::make_move_iterator(other.items_.end()));
}

bool Diagnostics::HasErrors() const {
  return std::any_of(items_.begin(), items_.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

}  // namespace cw::hcl
