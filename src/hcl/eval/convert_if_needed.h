// Conversion of evaluated values, skipping the planner and the copy when a value already has the primitive type asked for.
#pragma once

#include <optional>
#include <utility>

#include "hcl/value/convert.h"
#include "hcl/value/value.h"

namespace cw::hcl::internal {

// Convert(v, want), returning v itself when it already has the primitive
// type `want`: a conversion to its own primitive type changes nothing, and
// most conditions, keys and template parts are already of the type asked for,
// so they need not go through the conversion planner.
inline ValueResult ConvertIfNeeded(const Value& v, const Type& want) {
  if (want.IsPrimitive() && v.type().kind() == want.kind()) return v;
  return Convert(v, want);
}

// v converted to `want` for reading: when v already has the primitive type
// `want` the view reads v itself, with no copy and no result to build. v must
// outlive the view.
class ConvertedView {
 public:
  ConvertedView(const Value& v, const Type& want) : v_(&v) {
    if (!(want.IsPrimitive() && v.type().kind() == want.kind())) converted_.emplace(Convert(v, want));
  }
  ConvertedView(const ConvertedView&) = delete;
  ConvertedView& operator=(const ConvertedView&) = delete;

  explicit operator bool() const { return !converted_ || converted_->ok(); }
  // The converted value; only when the conversion succeeded.
  const Value& value() const { return converted_ ? converted_->value() : *v_; }
  // Why the conversion failed; only when it did.
  const ValueError& error() const { return converted_->error(); }
  // Whether the view reads v itself (v needed no conversion).
  bool IsOriginal() const { return !converted_; }
  // The converted value as a value of its own; only when the conversion succeeded.
  Value Take() && { return converted_ ? std::move(*converted_).value() : *v_; }

 private:
  const Value* v_;
  std::optional<ValueResult> converted_;
};

}  // namespace cw::hcl::internal
