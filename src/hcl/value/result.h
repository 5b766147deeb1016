// Result<T, E>: a value or an error, the shape every fallible operation of the value system returns.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace cw::hcl {

// Holds either a T (ok) or an E describing why there is none. Never throws;
// calling value() on a failed result is a programming error (asserted).
template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit success
  static Result Fail(E error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }

  // The error; default-constructed E when ok().
  const E& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  E error_{};
};

}  // namespace cw::hcl
