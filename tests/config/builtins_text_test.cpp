// The text, time and version built-ins through the evaluation context, results and messages as the user sees them.
#include "config/builtins_text.h"

#include <gtest/gtest.h>

#include "config/eval_helpers.h"

namespace cw::config {
namespace {

using testing::evalWith;
using testing::quietLogger;

// Rebuilds the whole text the evaluator reports when a built-in fails, so cases compare exact
// strings; for example callFailed("timecmp", "x") yields Error in function call: Call to function
// "timecmp" failed: x. with the closing period added here.
std::string callFailed(const std::string& function, const std::string& message) {
  return "Error in function call: Call to function \"" + function + "\" failed: " + message + ".";
}

// One expression and its expected outcome; a case expects success exactly when wantError is left
// at its empty default.
struct Case {
  const char* expr;
  std::string want;  // the result in HCL-like text, when the call succeeds
  // When set, the error must match exactly and want is never looked at, so failing cases leave
  // want empty.
  std::string wantError = "";
};

// Every case in the list is evaluated against one shared parsing context, whose config path is set
// once before the first evaluation.
void checkAll(const std::vector<Case>& cases) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = "/units/app/copperwick.hcl";
  for (const Case& c : cases) {
    auto out = evalWith(*ctx, c.expr);
    // The error is always compared, so a case meant to succeed also fails when any error comes
    // back, and the value is checked only for success cases.
    EXPECT_EQ(out.error, c.wantError) << c.expr;
    if (c.wantError.empty()) {
      EXPECT_EQ(out.value.DebugString(), c.want) << c.expr;
    }
  }
}

// Empty needles match ("" is a prefix and a substring of "abc"), the check is case-sensitive ("B"
// is not in "abc"), a third argument is ignored, and zero arguments report the empty-value message
// while one argument reports the count message.
TEST(TextTests, CompareBytesAndRefuseMissingArguments) {
  checkAll({
      {"startswith(\"copperwick\", \"copper\")", "true"},
      {"startswith(\"copper\", \"copperwick\")", "false"},
      {"startswith(\"abc\", \"\")", "true"},
      {"endswith(\"a\", \"abc\")", "false"},
      {"endswith(\"main.tf\", \".tf\")", "true"},
      {"strcontains(\"abc\", \"\")", "true"},
      {"strcontains(\"abc\", \"bc\")", "true"},
      {"strcontains(\"abc\", \"B\")", "false"},
      {"startswith(\"abc\", \"a\", \"ignored\")", "true"},
      // The evaluator turns numbers into text for text parameters.
      {"startswith(12345, 12)", "true"},
      {"startswith()", "", callFailed("startswith", "Empty string value is not allowed for parameter to the startswith function")},
      {"endswith()", "", callFailed("endswith", "Empty string value is not allowed for parameter to the endswith function")},
      {"strcontains()", "", callFailed("strcontains", "Empty string value is not allowed for parameter to the strcontains function")},
      {"startswith(\"abc\")", "", callFailed("startswith", "Expected 2 params for function startswith, but got 1")},
  });
}

// Results are -1, 0 or 1 by instant, not by text: 00:00Z equals 01:00+01:00, midnight at -05:00 is
// 05:00Z and so is later than midnight Z, and .5 of a second makes the second stamp later.
TEST(TimeCmp, ComparesInstantsAcrossOffsets) {
  // Shared middle of every parse message; each one also names which parameter failed and quotes
  // its text.
  const std::string rfc = "not a valid RFC3339 timestamp: ";
  checkAll({
      {"timecmp(\"2024-01-01T00:00:00Z\", \"2024-01-01T01:00:00+01:00\")", "0"},
      {"timecmp(\"2024-01-01T00:00:00Z\", \"2024-01-01T00:00:00.5Z\")", "-1"},
      {"timecmp(\"2024-01-02T00:00:00-05:00\", \"2024-01-02T00:00:00Z\")", "1"},
      {"timecmp(\"2024-01-01\", \"2024-01-01T00:00:00Z\")", "",
       callFailed("timecmp", "could not parse first parameter \"2024-01-01\": " + rfc + "missing required time introducer 'T'")},
      {"timecmp(\"2024-01-01T00:00:00Z\", \"2024/01/01T00:00:00Z\")", "",
       callFailed("timecmp", "could not parse second parameter \"2024/01/01T00:00:00Z\": " + rfc +
                                 "found \"/01/01T00:00:00Z\" where \"-\" is expected")},
      {"timecmp(\"2024-13-01T00:00:00Z\", \"2024-01-01T00:00:00Z\")", "",
       callFailed("timecmp", "could not parse first parameter \"2024-13-01T00:00:00Z\": " + rfc +
                                 "cannot use \"-01T00:00:00Z\" as month")},
      {"timecmp(\"2024-01-01T00:00\", \"2024-01-01T00:00:00Z\")", "",
       callFailed("timecmp", "could not parse first parameter \"2024-01-01T00:00\": " + rfc +
                                 "end of string where \":\" is expected")},
      {"timecmp(\"2024-02-30T00:00:00Z\", \"2024-01-01T00:00:00Z\")", "",
       callFailed("timecmp", "could not parse first parameter \"2024-02-30T00:00:00Z\": " + rfc + "day out of range")},
      {"timecmp(\"2024-01-01T00:00:00Z\")", "",
       callFailed("timecmp", "function can take only two parameters: timestamp_a and timestamp_b")},
  });
}

TEST(ConstraintCheck, ChecksEveryConstraintOfTheList) {
  checkAll({
      {"constraint_check(\"1.2.3\", \">= 1.0, < 2.0\")", "true"},
      {"constraint_check(\"1.2.3\", \"~> 1.3\")", "false"},
      {"constraint_check(\"1.9.0\", \"~> 1.2\")", "true"},
      {"constraint_check(\"2.0.0\", \"~> 1.2\")", "false"},
      {"constraint_check(\"1.2.9\", \"~> 1.2.3\")", "true"},
      {"constraint_check(\"1.3.0\", \"~> 1.2.3\")", "false"},
      {"constraint_check(\"v1.2\", \"=1.2.0\")", "true"},
      {"constraint_check(\"1.2.3\", \"1.2.3\")", "true"},
      {"constraint_check(\"1.2.3\", \"!= 1.2.3\")", "false"},
      {"constraint_check(\"1.2.3+build.5\", \"= 1.2.3\")", "true"},
      // A pre-release only satisfies ordering constraints about its own segments.
      {"constraint_check(\"1.3.0-beta\", \">= 1.0\")", "false"},
      {"constraint_check(\"1.3.0-beta.2\", \">= 1.3.0-beta.1\")", "true"},
      {"constraint_check(\"1.3.0-beta.2\", \"< 1.3.0\")", "false"},
      {"constraint_check(\"1.3.0\", \"> 1.3.0-rc1\")", "true"},
      {"constraint_check(\"x.y\", \">= 1.0\")", "",
       callFailed("constraint_check", "invalid version x.y: Malformed version: x.y")},
      {"constraint_check(\"1.0\", \">= 1.0, =< 2\")", "",
       callFailed("constraint_check", "invalid constraint >= 1.0, =< 2: Malformed constraint:  =< 2")},
      {"constraint_check(\"1.0\", \"\")", "", callFailed("constraint_check", "invalid constraint : Malformed constraint: ")},
      {"constraint_check(\"1.0\")", "", callFailed("constraint_check", "Expected 2 params for function constraint_check, but got 1")},
  });
}

// With an unknown argument, each built-in returns an unknown of its result type and no error, even
// though timecmp's other argument "nonsense" would fail to parse.
TEST(TextBuiltins, UnknownArgumentsGiveUnknownResultsWithoutACall) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = "/units/app/copperwick.hcl";
  // A locals object whose only member is an unknown string, so local.pending evaluates to an
  // unknown value.
  auto locals = std::make_shared<const hcl::Value>(
      hcl::Value::ObjectVal({{"pending", hcl::Value::Unknown(hcl::Type::String())}}));
  ctx->Locals = locals;
  const std::pair<const char*, const char*> cases[] = {
      {"startswith(local.pending, \"a\")", "(unknown bool)"},
      {"timecmp(local.pending, \"nonsense\")", "(unknown number)"},
      {"find_in_parent_folders(local.pending, \"a\", \"b\")", "(unknown string)"},
  };
  // Unlike checkAll, every case here must come back with an empty error.
  for (const auto& [expr, want] : cases) {
    auto out = evalWith(*ctx, expr);
    EXPECT_EQ(out.error, "") << expr;
    EXPECT_EQ(out.value.DebugString(), want) << expr;
  }
}

}  // namespace
}  // namespace cw::config
