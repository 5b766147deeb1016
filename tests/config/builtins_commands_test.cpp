// The command built-ins: the fixed lists, the default retryable errors, the command line of the run.
#include "config/builtins_commands.h"

#include <re2/re2.h>

#include <gtest/gtest.h>

#include "config/eval_helpers.h"

namespace cw::config {
namespace {

using testing::evalWith;
using testing::quietLogger;

// Only the configuration path is set, which is all the command built-ins here read apart from the
// fields a test sets itself.
ParsingContextPtr context() {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = "/units/app/copperwick.hcl";
  return ctx;
}

// Each list is compared through DebugString, so both content and order count. The parallelism list
// ends with destroy after plan, so the order is the defined one and not a sorted one.
TEST(CommandLists, FunctionsReturnTheListsInOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"get_terraform_commands_that_need_vars()",
       R"(["apply", "console", "destroy", "import", "plan", "push", "refresh"])"},
      {"get_terraform_commands_that_need_locking()",
       R"(["apply", "destroy", "import", "plan", "refresh", "taint", "untaint"])"},
      {"get_terraform_commands_that_need_input()", R"(["apply", "import", "init", "plan", "refresh"])"},
      {"get_terraform_commands_that_need_parallelism()", R"(["apply", "plan", "destroy"])"},
  };
  auto ctx = context();
  for (const auto& [expr, want] : cases) {
    auto out = evalWith(*ctx, expr);
    EXPECT_EQ(out.error, "") << expr;
    EXPECT_EQ(out.value.DebugString(), want) << expr;
  }
}

// Checks the count and the first and last patterns, that every entry of DefaultRetryableErrors
// compiles under RE2, and that chosen indexes fully match sample messages.
TEST(DefaultRetryableErrors, ThirtyPatternsThatCompileAndMatchWhatTheyName) {
  auto out = evalWith(*context(), "get_default_retryable_errors()");
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.value.Length(), 30u);
  EXPECT_EQ(out.value.Elements()[0].AsString(), "(?s).*Failed to load state.*tcp.*timeout.*");
  EXPECT_EQ(out.value.Elements()[29].AsString(),
            "(?s).*Failed to query available provider packages.*context deadline exceeded.*");
  // Iterates the C++ constant itself, not the evaluated list, so compile errors are reported
  // against the source patterns.
  for (const std::string& p : DefaultRetryableErrors) {
    EXPECT_TRUE(re2::RE2(p).ok()) << p;
  }
  // "(?s)" lets a pattern span the lines of a command's output.
  const std::pair<int, const char*> matches[] = {
      {0, "Error: Failed to load state:\nread tcp 10.0.0.1: i/o timeout"},
      {7, "NoSuchBucket: The specified bucket does not exist"},
      {9, "Error: app.terraform.io: 429 Too Many Requests"},
      {11, "net/http: request canceled (Client.Timeout exceeded while awaiting headers)"},
  };
  for (const auto& [index, message] : matches) {
    // FullMatch needs the whole message to match, which works only because each pattern begins and
    // ends with ".*".
    EXPECT_TRUE(re2::RE2::FullMatch(message, re2::RE2(DefaultRetryableErrors[index]))) << index;
  }
}

// get_terraform_cli_args flattens IacArgs in the order command, subcommands, flags, arguments.
TEST(CommandLine, CommandSubcommandsFlagsAndArgumentsInOrder) {
  auto ctx = context();
  ctx->TerraformCommand = "plan";
  ctx->Source = "../modules//vpc";
  *ctx->TerraformCliArgs = IacArgs{"providers", {"lock"}, {"-platform=linux_amd64"}, {"extra"}};
  EXPECT_EQ(evalWith(*ctx, "get_terraform_command()").value.AsString(), "plan");
  EXPECT_EQ(evalWith(*ctx, "get_copperwick_source_cli_flag()").value.AsString(), "../modules//vpc");
  EXPECT_EQ(evalWith(*ctx, "get_terraform_cli_args()").value.DebugString(),
            R"(["providers", "lock", "-platform=linux_amd64", "extra"])");

  // A null TerraformCliArgs yields an empty list that is still typed as a list of string, not an
  // empty tuple.
  ctx->TerraformCliArgs = nullptr;
  EXPECT_EQ(evalWith(*ctx, "get_terraform_cli_args()").value.DebugString(), "[]");
  EXPECT_EQ(evalWith(*ctx, "get_terraform_cli_args()").value.type().FriendlyName(), "list of string");
  // An empty command string contributes no element, so only the flag remains.
  ctx->TerraformCliArgs = std::make_shared<IacArgs>(IacArgs{"", {}, {"-no-color"}, {}});
  EXPECT_EQ(evalWith(*ctx, "get_terraform_cli_args()").value.DebugString(), R"(["-no-color"])");
}

}  // namespace
}  // namespace cw::config
