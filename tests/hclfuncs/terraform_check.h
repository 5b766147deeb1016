// Evaluating expressions with the Terraform table, and checking tables of cases against the results.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "hcl/eval/eval.h"

namespace cw::hclfuncs::testing {

// Evaluates `src` with TerraformFunctions({}) and these variables:
//   unknown_string, unknown_number, unknown_bool   unknowns of those types
//   unknown_list (list of string), unknown_map (map of string), dyn (unknown of unknown type)
//   secret = sensitive "s3cret", secret_list = sensitive ["a","b"],
//   secret_map = sensitive {a="x"}, nested_secret = {a = sensitive "x", b = "y"}
hcl::EvalResult EvalTerraform(std::string_view src);

// A successful call: the value (as Value::DebugString renders it with marks
// removed), optionally its type (JSON type encoding) and whether the result
// itself is sensitive.
struct ValueCase {
  const char* expr;
  const char* value;
  const char* type = nullptr;
  bool sensitive = false;
};

// A failed call: the one error's summary and detail.
struct ErrorCase {
  const char* expr;
  const char* summary;
  const char* detail;
};

inline constexpr const char* kInvalidArgument = "Invalid function argument";
inline constexpr const char* kCallError = "Error in function call";

void CheckValues(std::span<const ValueCase> cases);
void CheckErrors(std::span<const ErrorCase> cases);

}  // namespace cw::hclfuncs::testing
