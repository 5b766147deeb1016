// sensitive, nonsensitive, and the removed or experimental functions.
#include <gtest/gtest.h>

#include "terraform_check.h"

namespace cw::hclfuncs::testing {
namespace {

TEST(TerraformSensitivity, SensitiveAndNonsensitiveSetAndClearTheTopLevelMark) {
  const ValueCase cases[] = {
      {R"(sensitive("x"))", R"("x")", R"("string")", true},
      {"sensitive(null)", "null", nullptr, true},
      {"sensitive(unknown_string)", "(unknown string)", R"("string")", true},
      {"sensitive(dyn)", "(unknown dynamic)", nullptr, true},
      {"sensitive(secret)", R"("s3cret")", nullptr, true},
      {R"(nonsensitive(sensitive("x")))", R"("x")", R"("string")", false},
      {"nonsensitive(secret_list)", R"(["a", "b"])", nullptr, false},
      {"nonsensitive(unknown_string)", "(unknown string)", nullptr, false},
      {"nonsensitive(sensitive(unknown_string))", "(unknown string)", nullptr, false},
      // Only the top level is cleared; the mark inside stays.
      {"nonsensitive(sensitive(nested_secret)).b", R"("y")", nullptr, false},
  };
  CheckValues(cases);
  auto nested = EvalTerraform("nonsensitive(sensitive(nested_secret))");
  EXPECT_TRUE(nested.value.DeepMarks().IsSensitive());
}

TEST(TerraformSensitivity, RedundantNonsensitiveRemovedAndExperimentalFunctionsFail) {
  const char* kRedundant =
      R"(Invalid value for "value" parameter: the given value is not sensitive, so this call is redundant.)";
  const char* kList =
      R"(Call to function "list" failed: the "list" function was deprecated in Terraform v0.12 and is no longer available; use tolist([ ... ]) syntax to write a literal list.)";
  const char* kMap =
      R"(Call to function "map" failed: the "map" function was deprecated in Terraform v0.12 and is no longer available; use tomap({ ... }) syntax to write a literal map.)";
  const char* kDefaults =
      R"(Call to function "defaults" failed: this function is experimental and available only when the experiment keyword module_variable_optional_attrs is enabled for the current module.)";
  const ErrorCase cases[] = {
      {R"(nonsensitive("x"))", kInvalidArgument, kRedundant},
      {"nonsensitive(null)", kInvalidArgument, kRedundant},
      {"nonsensitive(nested_secret)", kInvalidArgument, kRedundant},
      {"list()", kCallError, kList},
      {"list(1, 2)", kCallError, kList},
      {"list(dyn)", kCallError, kList},
      {R"(map("a", 1))", kCallError, kMap},
      {"defaults({a = null}, {a = 1})", kCallError, kDefaults},
      {"defaults(null, {a = 1})", kCallError, kDefaults},
      {"defaults({a = 1}, null)", kInvalidArgument, R"(Invalid value for "defaults" parameter: argument must not be null.)"},
  };
  CheckErrors(cases);
  auto unknownInput = EvalTerraform("defaults(dyn, {a = 1})");
  EXPECT_TRUE(unknownInput.diags.empty());
  EXPECT_FALSE(unknownInput.value.IsKnown());
}

}  // namespace
}  // namespace cw::hclfuncs::testing
