// Stack files on real trees: their locals, the decode of units and nested stacks, the checks with their exact messages, and the records they give.
#include "config/stack.h"

#include <gtest/gtest.h>

#include "config/as_value.h"
#include "config/errors.h"
#include "config/stack_validation.h"
#include "hcl/value/json.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

// Turns a value into JSON text so whole values can be compared as strings. When marshalling fails,
// its message comes back in angle brackets, so the comparison fails and shows the reason. Keys
// come out sorted, as the expectation of the context's locals (env, name, region) shows.
std::string json(const hcl::Value& v) {
  auto out = hcl::MarshalJSON(v);
  return out ? out.value() : "<" + out.error().message + ">";
}

std::string localsText(const StackConfig& c) { return c.Locals ? PlainText(hcl::PlainValue{*c.Locals}) : "<none>"; }

// Joins the parts with " | " between them, so {"a", "b"} gives "a | b". Used to print every
// diagnostic summary or detail when an expectation fails.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " | ") + p;
  return out;
}

// One file with locals written out of dependency order, two units and a stack between them. The
// read gives units and stacks as separate lists in file order, evaluates the locals, and lets
// values and path expressions of the blocks use them.
TEST(ReadStackConfigString, UnitsNestedStacksAndLocalsInFileOrder) {
  TempTree tree("cw-stack-main");
  const std::string path = tree.Path("live/copperwick.stack.hcl");
  Analysis a(path);
  // name refers to env and region, both written after it, and region calls upper. The last unit
  // builds its path from local.env, so "app-${local.env}" becomes "app-prod".
  const std::string text = R"(locals {
  name   = "${local.env}-${local.region}"
  region = upper("eu")
  env    = "prod"
}
unit "vpc" {
  source = "git::https://example.com/units.git//vpc"
  path   = "vpc"
  no_dot_copperwick_stack = true
}
stack "services" {
  source = "../stacks/services"
  path   = "services"
  values = {
    name = local.name
    size = 3
  }
  no_validation = false
}
unit "app" {
  source = "../units/app"
  path   = "app-${local.env}"
}
)";
  auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, path, text);
  ASSERT_TRUE(config) << err.Message();
  EXPECT_FALSE(err);
  EXPECT_TRUE(a.diags.empty());
  // Traced: env is "prod" and region is upper("eu") = "EU", so name = "prod" + "-" + "EU" =
  // "prod-EU".
  EXPECT_EQ(localsText(*config), "map[env:prod name:prod-EU region:EU]");
  ASSERT_EQ(config->Units.size(), 2u);
  EXPECT_EQ(config->Units[0]->Name, "vpc");
  // The attribute no_dot_copperwick_stack lands in the NoStack field. Written as true, it is an
  // engaged optional holding true.
  EXPECT_EQ(config->Units[0]->NoStack, std::optional<bool>(true));
  // Attributes left unwritten stay unset: NoValidation is an empty optional and Values is a null
  // pointer.
  EXPECT_FALSE(config->Units[0]->NoValidation);
  EXPECT_FALSE(config->Units[0]->Values);
  EXPECT_EQ(config->Units[1]->Name, "app");
  EXPECT_EQ(config->Units[1]->Path, "app-prod");
  ASSERT_EQ(config->Stacks.size(), 1u);
  const Stack& services = *config->Stacks[0];
  EXPECT_EQ(services.Source, "../stacks/services");
  // Written as false, the flag is kept as an engaged optional holding false, which differs from
  // the unwritten case of the vpc unit.
  EXPECT_EQ(services.NoValidation, std::optional<bool>(false));
  ASSERT_TRUE(services.Values);
  // The values object is evaluated with the locals: local.name gives "prod-EU", and size stays the
  // number 3.
  EXPECT_EQ(json(*services.Values), R"({"name":"prod-EU","size":3})");
  // The evaluated locals stay in the context the file was read with.
  ASSERT_TRUE(a.ctx->Locals);
  EXPECT_EQ(json(*a.ctx->Locals), R"({"env":"prod","name":"prod-EU","region":"EU"})");
}

// Each case fails the checks that follow the decode, so no record comes back and the error text is
// compared exactly. One problem reads "error occurred:" and several read "N errors occurred:",
// each item followed by a blank line. The check for a missing unit or stack and the locals count
// give plain messages instead.
TEST(ReadStackConfigString, ChecksCollectEveryProblemOfUnitsAndStacks) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  // Names, sources and paths are trimmed before the blank and duplicate checks, and a no-break
  // space (U+00A0) counts as blank. A blank name is reported by index and is not counted as a
  // duplicate. Units are reported before stacks even when the stack is written first. One element
  // is checked for name, then source, then path. For " a " with path "p ", trimming gives "a" and
  // "p", so both duplicate messages appear.
  const Case cases[] = {
      {"only locals", "locals {\n  a = 1\n}\n", "stack config must contain at least one unit or stack"},
      {"empty file", "", "stack config must contain at least one unit or stack"},
      {"duplicate unit name",
       "unit \"app\" {\n  source = \"s\"\n  path = \"a\"\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"b\"\n}\n",
       "error occurred:\n\n* duplicate unit name found: 'app'\n"},
      {"blank unit name and blank stack source",
       "unit \"\" {\n  source = \"s\"\n  path = \"a\"\n}\nstack \"x\" {\n  source = \" \"\n  path = \"b\"\n}\n",
       "2 errors occurred:\n\n* unit at index 0 has empty name\n\n* stack 'x' has empty source\n"},
      {"path of two blanks", "unit \"app\" {\n  source = \"s\"\n  path = \"  \"\n}\n",
       "error occurred:\n\n* unit 'app' has empty path\n"},
      {"no-break space counts as blank", "unit \"app\" {\n  source = \"\u00a0\"\n  path = \"p\"\n}\n",
       "error occurred:\n\n* unit 'app' has empty source\n"},
      {"names and paths compared trimmed",
       "stack \"a\" {\n  source = \"s\"\n  path = \"p\"\n}\nstack \" a \" {\n  source = \"s\"\n  path = \"p \"\n}\n",
       "2 errors occurred:\n\n* duplicate stack name found: 'a'\n\n* duplicate stack path found: 'p'\n"},
      {"every problem of one element, units before stacks",
       "stack \"s\" {\n  source = \"\"\n  path = \"\"\n}\nunit \"\" {\n  source = \"\"\n  path = \"\"\n}\n",
       "5 errors occurred:\n\n* unit at index 0 has empty name\n\n* unit '' has empty source\n\n"
       "* unit '' has empty path\n\n* stack 's' has empty source\n\n* stack 's' has empty path\n"},
      {"two locals blocks", "locals {\n  a = 1\n}\nlocals {\n  b = 2\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n",
       "<nil>: Multiple locals block; Copperwick currently does not support multiple locals blocks in a single "
       "config. Consolidate to a single locals block."},
      {"a blank name is never a duplicate",
       "unit \"\" {\n  source = \"s\"\n  path = \"a\"\n}\nunit \"\" {\n  source = \"s\"\n  path = \"b\"\n}\n",
       "2 errors occurred:\n\n* unit at index 0 has empty name\n\n* unit at index 1 has empty name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a("/w/copperwick.stack.hcl");
    auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl", c.text);
    EXPECT_FALSE(config);
    EXPECT_EQ(err.Message(), c.want);
    // Checks are not HCL problems (nor is the count of locals blocks): nothing reaches the handlers.
    EXPECT_TRUE(a.diags.empty()) << joined(a.Summaries());
  }
}

// A unit and a stack may share both name and path. Duplicates are looked for only within the units
// and within the stacks, so this file reads without error.
TEST(ReadStackConfigString, NamesAndPathsAreUniquePerListOnly) {
  Analysis a("/w/copperwick.stack.hcl");
  auto [config, err] = ReadStackConfigString(
      a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl",
      "unit \"app\" {\n  source = \"u\"\n  path = \"app\"\n}\nstack \"app\" {\n  source = \"s\"\n  path = \"app\"\n}\n");
  ASSERT_TRUE(config) << err.Message();
  EXPECT_EQ(config->Units.size(), 1u);
  EXPECT_EQ(config->Stacks.size(), 1u);
}

// Problems the HCL decode finds go to the diagnostic handlers and also fail the read; these cover
// syntax, schema, value types, unknown variables and unknown functions. The first diagnostic's
// summary and detail are compared exactly. With no values passed to the read there is no values
// variable, and a local that fails to evaluate fails the whole file.
TEST(ReadStackConfigString, HCLProblemsReachTheHandlersAndFailTheRead) {
  struct Case {
    const char* name;
    const char* text;
    const char* summary;
    const char* detail;
  };
  const Case cases[] = {
      {"syntax error", "unit \"app\" {\n  source = \n}\n", "Invalid expression", "Expected the start of an expression, but found an invalid expression token."},
      {"missing path", "unit \"app\" {\n  source = \"s\"\n}\n", "Missing required argument",
       "The argument \"path\" is required, but no definition was found."},
      {"unknown top-level attribute", "inputs = {}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n",
       "Unsupported argument", "An argument named \"inputs\" is not expected here."},
      {"unknown block", "dependency \"x\" {\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n",
       "Unsupported block type", "Blocks of type \"dependency\" are not expected here."},
      {"wrong type", "unit \"app\" {\n  source = \"s\"\n  path = \"p\"\n  no_validation = \"maybe\"\n}\n",
       "Unsuitable value type", "Unsuitable value: a bool is required"},
      {"values without a values object", "unit \"app\" {\n  source = \"s\"\n  path = \"p\"\n  values = { a = values.a }\n}\n",
       "Unknown variable", "There is no variable named \"values\"."},
      {"failing local", "locals {\n  a = nosuch(1)\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n",
       "Call to unknown function", "There is no function named \"nosuch\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a("/w/copperwick.stack.hcl");
    auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl", c.text);
    EXPECT_FALSE(config);
    EXPECT_TRUE(err) << "no error";
    // Asserted rather than expected, so diags[0] is never read from an empty list.
    ASSERT_FALSE(a.diags.empty());
    EXPECT_EQ(a.diags[0].summary, c.summary) << joined(a.Summaries());
    EXPECT_EQ(a.diags[0].detail, c.detail) << joined(a.Details());
  }
}

// Locals whose references never resolve are dropped without a diagnostic while the others keep
// their values. This covers a missing local, a cycle, and a root other than local. It differs from
// a call to an unknown function, which fails the read. In the first case a = 1, b = 1 + 1 = 2, c =
// 2 * 2 = 4.
TEST(ReadStackConfigString, LocalsThatNeverBecomeReadyAreLeftOut) {
  struct Case {
    const char* name;
    const char* locals;
    const char* want;
  };
  const Case cases[] = {
      {"any order", "  c = local.b * 2\n  b = local.a + 1\n  a = 1\n", "map[a:1 b:2 c:4]"},
      {"reference to a missing local", "  a = 1\n  b = local.nope\n", "map[a:1]"},
      {"cycle", "  a = 1\n  b = local.c\n  c = local.b\n", "map[a:1]"},
      {"unknown root", "  a = 1\n  b = var.x\n", "map[a:1]"},
      {"empty block", "", "map[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a("/w/copperwick.stack.hcl");
    // The case's lines go inside one locals block, followed by one valid unit so the check for at
    // least one unit or stack passes.
    const std::string text =
        std::string("locals {\n") + c.locals + "}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n";
    auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl", text);
    ASSERT_TRUE(config) << err.Message();
    EXPECT_EQ(localsText(*config), c.want);
    EXPECT_TRUE(a.diags.empty()) << joined(a.Details());
  }

  Analysis none("/w/copperwick.stack.hcl");
  auto [config, err] = ReadStackConfigString(none.call, none.logger, *none.ctx, "/w/copperwick.stack.hcl",
                                             "unit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n");
  ASSERT_TRUE(config) << err.Message();
  // A file without locals still has its (empty) map.
  EXPECT_EQ(localsText(*config), "map[]");
}

// With RootWorkingDir set to /units, the log names the file relative to it:
// /units/live/copperwick.stack.hcl becomes live/copperwick.stack.hcl. Only the log line is
// checked, not the returned record or error.
TEST(ReadStackConfigString, FailingLocalIsLoggedWithItsRelativePath) {
  Analysis a("/units/live/copperwick.stack.hcl");
  a.ctx->RootWorkingDir = "/units";
  ReadStackConfigString(a.call, a.logger, *a.ctx, "/units/live/copperwick.stack.hcl",
                        "locals {\n  a = nosuch()\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n");
  EXPECT_TRUE(a.Logged("Encountered error while evaluating locals in file live/copperwick.stack.hcl")) << a.log;
}

// A chain of n locals, each referring to the one before: n passes.
std::string chainedLocals(int n) {
  // The chain starts at l0 = 0 and each later li is local.l(i-1) + 1, so li ends as i. A valid
  // unit follows so the file passes the checks.
  std::string text = "locals {\n  l0 = 0\n";
  for (int i = 1; i < n; ++i) text += "  l" + std::to_string(i) + " = local.l" + std::to_string(i - 1) + " + 1\n";
  return text + "}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n";
}

// A chain of 1001 locals still reads fully with all 1001 entries present. A chain of 1002 fails
// with MaxIterError and no record, so the limit lies exactly between these two lengths.
TEST(ReadStackConfigString, PassLimit) {
  Analysis fits("/w/copperwick.stack.hcl");
  auto [config, err] = ReadStackConfigString(fits.call, fits.logger, *fits.ctx, "/w/copperwick.stack.hcl",
                                             chainedLocals(1001));
  ASSERT_TRUE(config) << err.Message();
  EXPECT_EQ(config->Locals->size(), 1001u);

  Analysis over("/w/copperwick.stack.hcl");
  auto [none, overErr] = ReadStackConfigString(over.call, over.logger, *over.ctx, "/w/copperwick.stack.hcl",
                                               chainedLocals(1002));
  EXPECT_FALSE(none);
  EXPECT_TRUE(overErr.Is<MaxIterError>()) << overErr.Message();
}

// Values given as the last argument become the values variable in both locals and unit bodies.
// Unlike the first test, where the evaluated locals end up in the context passed in, here the
// caller's context gets neither Values nor Locals.
TEST(ReadStackConfigString, ValuesAreSeenByLocalsAndUnitsWithoutTouchingTheCallersContext) {
  Analysis a("/w/copperwick.stack.hcl");
  auto values = std::make_shared<const hcl::Value>(
      hcl::Value::ObjectVal({{"region", hcl::Value::StringVal("eu-west-1")}}));
  auto [config, err] = ReadStackConfigString(
      a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl",
      "locals {\n  r = values.region\n}\nunit \"app\" {\n  source = \"s\"\n  path = \"p\"\n"
      "  values = { region = local.r, again = values.region }\n}\n",
      values);
  ASSERT_TRUE(config) << err.Message();
  EXPECT_EQ(localsText(*config), "map[r:eu-west-1]");
  // region comes through local.r, and again reads values directly; both give "eu-west-1".
  EXPECT_EQ(json(*config->Units[0]->Values), R"({"again":"eu-west-1","region":"eu-west-1"})");
  EXPECT_FALSE(a.ctx->Values);
  EXPECT_FALSE(a.ctx->Locals);
}

// The file is read from disk and evaluated under its own path. get_copperwick_dir() gives the
// directory of live/copperwick.stack.hcl, and its basename "live" becomes the unit's path, even
// though the Analysis was built for elsewhere/copperwick.hcl. A path with no file gives no record
// and an error.
TEST(ReadStackConfigFile, ReadsUnderItsOwnPath) {
  TempTree tree("cw-stack-file");
  const std::string path =
      tree.Write("live/copperwick.stack.hcl",
                 "locals {\n  here = basename(get_copperwick_dir())\n}\nunit \"app\" {\n  source = \"s\"\n"
                 "  path = local.here\n}\n");
  Analysis a(tree.Path("elsewhere/copperwick.hcl"));
  auto [config, err] = ReadStackConfigFile(a.call, a.logger, *a.ctx, path);
  ASSERT_TRUE(config) << err.Message();
  EXPECT_EQ(config->Units[0]->Path, "live");
  EXPECT_TRUE(a.Logged("Reading Copperwick stack config file at " + path)) << a.log;
  // The caller's context keeps its own path.
  EXPECT_EQ(a.ctx->CopperwickConfigPath, tree.Path("elsewhere/copperwick.hcl"));

  auto [missing, missingErr] = ReadStackConfigFile(a.call, a.logger, *a.ctx, tree.Path("nope/copperwick.stack.hcl"));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(missingErr);
}

// A null pointer gives one plain message rather than a list. Null entries are reported with their
// index in their own list: the second unit (index 1) and the first stack (index 0). The valid
// first unit adds nothing.
TEST(ValidateStackConfig, AbsentRecordAndAbsentElements) {
  EXPECT_EQ(ValidateStackConfig(nullptr).Message(), "stack config cannot be nil");

  StackConfigFile file;
  // The three leading fields are left empty; the rest are name "a", source "s" and path "p", in
  // that order, as the converter test at the end also shows.
  file.Units.push_back(std::make_shared<Unit>(Unit{{}, {}, {}, "a", "s", "p"}));
  file.Units.push_back(nullptr);
  file.Stacks.push_back(nullptr);
  EXPECT_EQ(ValidateStackConfig(&file).Message(),
            "2 errors occurred:\n\n* unit at index 1 is nil\n\n* stack at index 0 is nil\n");
}

// ReadOutputs logs the unit's name and directory, then gives an empty map and an error.
TEST(Unit, ReadOutputsIsRefused) {
  Analysis a("/w/copperwick.stack.hcl");
  Unit unit{{}, {}, {}, "app", "s", "p"};
  auto [outputs, err] = unit.ReadOutputs(a.call, a.logger, *a.ctx, "/w/app");
  EXPECT_TRUE(outputs.empty());
  EXPECT_TRUE(err);
  EXPECT_TRUE(a.Logged("Getting output from unit app in /w/app")) << a.log;
}

// The converter builds one object keyed "local", "unit" and "stack"; the last two map each name to
// an object of its fields. "local" appears even for a file without locals, since such a read gives
// an empty locals map. With no stacks, "stack" is left out. Flags and values appear only when
// written, so a written false still shows.
TEST(StackConfigAsCty, LocalsUnitsAndStacksByName) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"one unit, no locals", "unit \"app\" {\n  source = \"s\"\n  path = \"p\"\n}\n",
       R"({"local":{},"unit":{"app":{"name":"app","path":"p","source":"s"}}})"},
      {"locals through JSON, flags and values when written",
       "locals {\n  zones = [\"a\", \"b\"]\n}\nstack \"net\" {\n  source = \"s\"\n  path = \"n\"\n"
       "  no_validation = true\n  no_dot_copperwick_stack = false\n  values = { zones = local.zones }\n}\n",
       R"({"local":{"zones":["a","b"]},"stack":{"net":{"name":"net","no_dot_copperwick_stack":false,)"
       R"("no_validation":true,"path":"n","source":"s","values":{"zones":["a","b"]}}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a("/w/copperwick.stack.hcl");
    auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl", c.text);
    ASSERT_TRUE(config) << err.Message();
    auto [value, convErr] = stackConfigAsCty(config.get());
    ASSERT_TRUE(value) << convErr.Message();
    EXPECT_EQ(json(*value), c.want);
  }
  // A list of locals is a tuple, as the JSON form implies.
  Analysis a("/w/copperwick.stack.hcl");
  auto [config, err] = ReadStackConfigString(a.call, a.logger, *a.ctx, "/w/copperwick.stack.hcl",
                                             "locals {\n  l = [1]\n}\nunit \"u\" {\n  source = \"s\"\n  path = \"p\"\n}\n");
  ASSERT_TRUE(config) << err.Message();
  const std::optional<hcl::Value> value = stackConfigAsCty(config.get()).first;
  ASSERT_TRUE(value);
  const hcl::Value* locals = value->Find("local");
  ASSERT_TRUE(locals);
  ASSERT_TRUE(locals->Find("l"));
  EXPECT_TRUE(locals->Find("l")->type().IsTuple());
}

// A null record, unit or stack converts to no value. An empty StackConfig has no locals map, so it
// converts to an empty object with no "local" key.
TEST(StackConfigAsCty, AbsentAndEmptyRecords) {
  EXPECT_FALSE(stackConfigAsCty(nullptr).first);
  EXPECT_FALSE(unitToCty(nullptr).first);
  EXPECT_FALSE(stackToCty(nullptr).first);
  StackConfig empty;
  EXPECT_EQ(json(*stackConfigAsCty(&empty).first), "{}");
  // Absent entries are left out; of two with one name the later is kept.
  StackConfig twice;
  twice.Units = {nullptr, std::make_shared<Unit>(Unit{{}, {}, {}, "a", "first", "p"}),
                 std::make_shared<Unit>(Unit{{}, {}, {}, "a", "second", "p"})};
  // Traced: index 0 is null and skipped, then two units named "a" arrive in order, so the entry
  // "a" ends with source "second".
  EXPECT_EQ(json(*stackConfigAsCty(&twice).first), R"({"unit":{"a":{"name":"a","path":"p","source":"second"}}})");
}

}  // namespace
}  // namespace cw::config
