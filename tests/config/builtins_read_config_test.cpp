// read_copperwick_config over real trees: units (native and JSON), directories, values files, defaults, errors, and a file that reads itself.
#include "config/builtins_read_config.h"

#include <gtest/gtest.h>

#include "config/eval_helpers.h"
#include "config/unit_pipeline.h"
#include "hcl/value/json.h"
#include "platform/path.h"

namespace cw::config {
namespace {

using testing::evalWith;
using testing::quietLogger;
using testing::TempTree;

// Wraps a function's own message in the prefix and trailing period that evaluation adds when
// read_copperwick_config fails, so the error cases below can be compared whole rather than by
// substring.
std::string callFailed(const std::string& message) {
  return "Error in function call: Call to function \"read_copperwick_config\" failed: " + message + ".";
}

// Builds a context that evaluates as the unit at configPath, so relative arguments resolve from
// that unit's directory; for live/app/copperwick.hcl, "../../common.hcl" reaches the tree root's
// common.hcl.
ParsingContextPtr contextFor(const std::string& configPath) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = configPath;
  ctx->WorkingDir = platform::Dir(configPath);
  ctx->SkipOutput = true;
  ctx->MaxFoldersToCheck = 100;
  return ctx;
}

// An unencodable value becomes a placeholder that no expected string equals, so such a case fails
// its comparison instead of aborting the loop.
std::string json(const hcl::Value& v) { auto r = hcl::MarshalJSON(v); return r ? r.value() : "<unencodable>"; }

TEST(ReadCopperwickConfig, ReadsTheTargetItNames) {
  TempTree tree("read-config");
  tree.write("common.hcl", "locals {\n  region = \"eu-west-1\"\n  zones = [\"a\", \"b\"]\n}\ninputs = { team = \"core\" }\n");
  tree.write("shared/copperwick.hcl", "inputs = { from = \"directory\" }\n");
  // Both unit files sit in json/, and the case expecting "json" checks that the JSON file wins
  // over the native one.
  tree.write("json/copperwick.hcl.json", "{\"inputs\": {\"from\": \"json\"}}\n");
  tree.write("json/copperwick.hcl", "inputs = { from = \"native\" }\n");
  // The case for this file expects size 3, so values files are evaluated, not returned as raw
  // text.
  tree.write("env/copperwick.values.hcl", "stage = \"prod\"\nsize = 1 + 2\n");
  tree.write("env/copperwick.stack.hcl",
             "locals {\n  zone = \"a\"\n}\nunit \"app\" {\n  source = \"../units/app\"\n  path = \"app\"\n"
             "  values = { stage = values.stage }\n}\n");
  // The expression is cut off, so any stack file in this directory fails while reading its values.
  tree.write("bad-values/copperwick.values.hcl", "x = \n");
  tree.write("bad-values/copperwick.stack.hcl", "unit \"a\" {\n  source = \"s\"\n  path = \"p\"\n}\n");
  tree.write("broken.hcl", "locals {\n  x = \n}\n");
  tree.write("vpc/copperwick.hcl", "inputs = {}\n");
  // Only vpc has mock_outputs; the db case expects null outputs rather than an error.
  tree.write("net/copperwick.hcl",
             "dependency \"vpc\" {\n  config_path = \"../vpc\"\n  mock_outputs = { id = \"vpc-1\" }\n}\n"
             "dependency \"db\" {\n  config_path = \"../db\"\n}\n");
  // The evaluating unit is two levels below the root, which is why every relative case starts with
  // "../../".
  const std::string unit = tree.write("live/app/copperwick.hcl");

  struct Case {
    const char* name;
    std::string expr;
    std::string want;  // JSON of the value, or the error text
  };
  // Kept absolute because the missing-file error quotes the resolved path, not the argument as
  // written.
  const std::string missing = tree.path("missing.hcl");
  const Case cases[] = {
      {"a file's locals", "read_copperwick_config(\"../../common.hcl\").locals.region", "\"eu-west-1\""},
      {"a file's inputs", "read_copperwick_config(\"../../common.hcl\").inputs", "{\"team\":\"core\"}"},
      {"a directory names its unit file", "read_copperwick_config(\"../../shared\").inputs.from", "\"directory\""},
      {"the JSON unit file first", "read_copperwick_config(\"../../json\").inputs.from", "\"json\""},
      {"an absolute path", "read_copperwick_config(\"" + tree.path("shared") + "\").inputs.from", "\"directory\""},
      {"a dependency's outputs are its mocks", "read_copperwick_config(\"../../net\").dependency.vpc.outputs.id",
       "\"vpc-1\""},
      {"a dependency without mocks has no outputs", "read_copperwick_config(\"../../net\").dependency.db.outputs",
       "null"},
      {"a values file", "read_copperwick_config(\"../../env/copperwick.values.hcl\")", "{\"size\":3,\"stage\":\"prod\"}"},
      {"a stack file with the values of its directory",
       "read_copperwick_config(\"../../env/copperwick.stack.hcl\").unit.app.values.stage", "\"prod\""},
      {"a stack file's locals", "read_copperwick_config(\"../../env/copperwick.stack.hcl\").local.zone", "\"a\""},
      {"a stack file beside a broken values file",
       "read_copperwick_config(\"../../bad-values/copperwick.stack.hcl\")",
       callFailed("failed to read values from directory " + tree.path("bad-values") + ": " + tree.path("bad-values") +
                  "/copperwick.values.hcl:1,5-2,1: Invalid expression; Expected the start of an expression, but found "
                  "an invalid expression token.")},
      {"a missing file with a default", "read_copperwick_config(\"../../missing.hcl\", {})", "{}"},
      {"the default is returned as given", "read_copperwick_config(\"../../missing.hcl\", [1, \"x\"])", "[1,\"x\"]"},
      {"a missing file without default", "read_copperwick_config(\"../../missing.hcl\")",
       callFailed("You attempted to run copperwick in a folder that does not contain a copperwick.hcl file. Please "
                  "add a copperwick.hcl file and try again.\n\nPath: \"" +
                  missing + "\"")},
      {"too many arguments", "read_copperwick_config(\"a\", 1, 2)",
       callFailed("Expected 1 or 2 params for function read_copperwick_config, but got 3")},
  };
  // Each case gets a fresh context, so files recorded by one case cannot affect the next.
  for (const Case& c : cases) {
    auto ctx = contextFor(unit);
    testing::Outcome out = evalWith(*ctx, c.expr);
    // A non-empty error takes precedence over the value, letting one want field hold either JSON
    // or the exact error text.
    EXPECT_EQ(out.error.empty() ? json(out.value) : out.error, c.want) << c.name;
  }
}

TEST(ReadCopperwickConfig, RecordsTheFileReadAndFailsOnABrokenTarget) {
  TempTree tree("read-config-files");
  tree.write("common.hcl", "locals { a = 1 }\n");
  tree.write("broken.hcl", "locals {\n  x = \n}\n");
  const std::string unit = tree.write("app/copperwick.hcl");
  auto ctx = contextFor(unit);
  // The same file is read twice so the next check can show that FilesRead records it only once.
  EXPECT_EQ(evalWith(*ctx, "read_copperwick_config(\"../common.hcl\").locals.a").error, "");
  EXPECT_EQ(evalWith(*ctx, "read_copperwick_config(\"../common.hcl\").locals.a").error, "");
  // The entry is the absolute path even though the argument was relative.
  EXPECT_EQ(*ctx->FilesRead, (std::vector<std::string>{tree.path("common.hcl")}));
  // A parse error in the target surfaces through the call, carrying the parser's own diagnostic.
  EXPECT_NE(evalWith(*ctx, "read_copperwick_config(\"../broken.hcl\")").error.find("Invalid expression"),
            std::string::npos);
}

// A file that reads itself, directly or through another, fails at once
// instead of parsing the chain anew at every level until the depth limit.
TEST(ReadCopperwickConfig, AFileReadingItselfFailsAtOnce) {
  TempTree tree("read-config-self");
  // The unit reads its own file by name, the shortest possible cycle.
  const std::string self = tree.write("self/copperwick.hcl", "locals {\n  me = read_copperwick_config(\"copperwick.hcl\")\n}\n");
  const std::string a = tree.write("a/copperwick.hcl", "locals {\n  b = read_copperwick_config(\"../b\")\n}\n");
  // a and b read each other through their directories, a two-file cycle.
  const std::string b = tree.write("b/copperwick.hcl", "locals {\n  a = read_copperwick_config(\"../a\")\n}\n");
  struct Case {
    std::string unit, cycle;
  };
  // Starting from a, the expected message names b as the file that reads itself, with the chain b
  // -> a -> b.
  const Case cases[] = {
      {self, self + " reads itself: " + self + " -> " + self},
      {a, b + " reads itself: " + b + " -> " + a + " -> " + b},
  };
  for (const Case& c : cases) {
    auto ctx = contextFor(c.unit);
    // ParseConfigFile is called directly so the returned error object can be inspected, rather
    // than only the text an expression evaluation reports.
    auto [config, err] = ParseConfigFile({}, *ctx, quietLogger(), c.unit);
    ASSERT_TRUE(err) << c.unit;
    // The expected text includes the trailing period, so the chain must end exactly at the
    // repeated file.
    EXPECT_NE(err.Message().find("read_copperwick_config: " + c.cycle + "."), std::string::npos) << err.Message();
  }
}

}  // namespace
}  // namespace cw::config
