// Small pieces every function family uses: parameter construction, error results, whole numbers, graphemes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hcl/eval/function.h"

namespace cw::hclfuncs {

// Flags of a parameter, combinable with |.
enum ParamFlag : unsigned {
  kAllowNull = 1,
  kAllowUnknown = 2,
  kAllowDynamic = 4,
  kAllowMarked = 8,
};

hcl::FunctionParam Param(std::string name, hcl::Type type, unsigned flags = 0);

// A failed call as a whole ("Call to function ... failed: MESSAGE.").
inline hcl::FunctionResult CallError(std::string message) {
  return hcl::FunctionResult::Fail(hcl::FunctionError::Call(std::move(message)));
}
// A failure blamed on argument `index` ("Invalid value for ... parameter: MESSAGE.").
inline hcl::FunctionResult ArgError(int index, std::string message) {
  return hcl::FunctionResult::Fail(hcl::FunctionError::Arg(index, std::move(message)));
}
// An internal failure that the reference reports as a crash of the function.
inline hcl::FunctionResult PanicError(std::string_view message) {
  return CallError("panic in function implementation: " + std::string(message));
}

// The message for a number that must be a whole number in machine-integer range.
inline constexpr std::string_view kWholeInt64Message =
    "value must be a whole number, between -9223372036854775808 and 9223372036854775807";

// The known, non-null number `v` as an int64 when it is a whole number in range.
std::optional<int64_t> WholeInt64(const hcl::Value& v);

// Number of extended grapheme clusters in `s`; an invalid UTF-8 byte counts as one.
size_t GraphemeCount(std::string_view s);

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool IsValidUtf8(std::string_view s);

// Go's %q rendering of a string: double quotes, with quotes, backslashes and
// non-printable characters escaped.
std::string GoQuote(std::string_view s);

// Results larger than this (bytes of a string, elements of a list) are
// refused, so that a few nested calls cannot exhaust memory.
inline constexpr size_t kMaxResultBytes = size_t{64} << 20;

}  // namespace cw::hclfuncs
