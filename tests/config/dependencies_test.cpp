// Dependency blocks over real unit trees: the `dependency` value, when mocks stand in, cycles between units, reading dependency units, and trees that must fail within bounds.
#include "config/dependencies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "config/config_caches.h"
#include "config/errors.h"
#include "config/unit_pipeline.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

// A compact, exact picture of a value: "?" unknown, "null", quoted texts,
// objects as {name=value,...} in name order.
std::string show(const hcl::Value& v) {
  // Unknown is tested first, so any value not yet known prints "?" whatever its type; null comes
  // next, so a null of any type prints "null" and not its type's form.
  if (!v.IsKnown()) return "?";
  if (v.IsNull()) return "null";
  const hcl::Type& t = v.type();
  if (t.IsString()) return "\"" + std::string(v.AsString()) + "\"";
  if (t.IsNumber()) return v.AsNumber().ToString();
  if (t.IsBool()) return v.AsBool() ? "true" : "false";
  // Objects and maps print alike: each entry becomes name=value with the value rendered by the
  // same function, so nesting comes out on one line, e.g. {vpc={inputs=null,outputs=?}}.
  if (t.IsObject() || t.IsMap()) {
    std::string out = "{";
    // out.size() > 1 puts a comma before every entry but the first: right after "{" the size is 1,
    // so the first entry gets none.
    for (const hcl::ValueEntry& e : v.Entries()) out += (out.size() > 1 ? "," : "") + e.first + "=" + show(e.second);
    return out + "}";
  }
  // Every type not matched above falls through to the bracketed element form, with commas added
  // the same way as for objects; an empty one prints "[]".
  std::string out = "[";
  for (const hcl::Value& e : v.Elements()) out += (out.size() > 1 ? "," : "") + show(e);
  return out + "]";
}

// Lets a test check the rendered value and the error in one place; value holds "<unparsed>" when
// the unit file itself failed to parse.
struct Outcome {
  std::string value;  // "<none>" when no value came back
  Error err;
};

// decodeAndRetrieveOutputs on the unit at `unitPath`, read from disk.
Outcome dependencyValue(Analysis& a, const std::string& unitPath) {
  // Parsed with the parser options of the context the Analysis built; a parse failure returns at
  // once, before the dependency stage runs.
  auto [file, parseErr] = hclparse::NewParser(a.ctx->ParserOptions)->ParseFromFile(unitPath);
  if (parseErr) return {"<unparsed>", parseErr};
  // Runs only the dependency stage on the parsed file, with the Analysis' call, context and
  // logger, so whether outputs are fetched follows a.ctx->SkipOutput as the test left it.
  auto [value, err] = decodeAndRetrieveOutputs(a.call, *a.ctx, a.logger, *file);
  return {value ? show(*value) : "<none>", err};
}

// A unit with no dependency blocks of its own: written into a dependency's directory, it lets that
// dependency be found and read without leading any further.
constexpr const char* kPlainUnit = "inputs = {}\n";

// Each case is one unit "app" next to the units it names; only the files
// listed exist (plus the directories they live in).
struct ValueCase {
  const char* name;
  // Paths relative to the tree's root, mapped to file contents; app/copperwick.hcl is never among
  // them because `app` supplies it.
  std::map<std::string, std::string> files;
  const char* app;
  // The expected show() rendering of the whole `dependency` value.
  const char* want;
  // Text the log must contain; cases that leave it empty look for no particular line.
  const char* logged = "";
};

// Uses the context as Analysis builds it, with SkipOutput untouched; every expected value shows
// outputs only as mocks or "?", never read from a unit.
TEST(DecodeAndRetrieveOutputs, ValueUnderSkipOutput) {
  // One readable vpc unit next to app, reached from app through config_path "../vpc".
  const std::map<std::string, std::string> vpc{{"vpc/copperwick.hcl", kPlainUnit}};
  // The expectations tell inputs=null, for a unit that was found and read, from inputs=?, for one
  // missing, unreadable, disabled or with an unusable path; a null config_path removes the block
  // entirely.
  const ValueCase cases[] = {
      {"no blocks give the empty object", {}, "inputs = {}\n", "{}"},
      {"a unit read for inputs has known null inputs and unknown outputs", vpc,
       R"(dependency "vpc" { config_path = "../vpc" })", "{vpc={inputs=null,outputs=?}}",
       "Setting outputs for dependency vpc to DynamicVal"},
      {"a missing unit leaves outputs and inputs unknown", {}, R"(dependency "vpc" { config_path = "../vpc" })",
       "{vpc={inputs=?,outputs=?}}", "Setting inputs for dependency vpc to DynamicVal"},
      {"mocks stand in and the stand-in is logged", vpc,
       R"(dependency "vpc" {
  config_path  = "../vpc"
  mock_outputs = { id = "x" }
})",
       "{vpc={inputs=null,outputs={id=\"x\"}}}", "that has no outputs, but mock outputs provided"},
      {"mocks allowed only for plan do not apply without a command", vpc,
       R"(dependency "vpc" {
  config_path  = "../vpc"
  mock_outputs = { id = "x" }
  mock_outputs_allowed_terraform_commands = ["plan"]
})",
       "{vpc={inputs=null,outputs=?}}"},
      {"an empty allowed-command list allows every command", vpc,
       R"(dependency "vpc" {
  config_path  = "../vpc"
  mock_outputs = { id = "x" }
  mock_outputs_allowed_terraform_commands = []
})",
       "{vpc={inputs=null,outputs={id=\"x\"}}}"},
      {"a disabled dependency exposes its mocks and is not read", vpc,
       R"(dependency "vpc" {
  config_path  = "../vpc"
  enabled      = false
  mock_outputs = { id = "x" }
})",
       "{vpc={inputs=?,outputs={id=\"x\"}}}", "Skipping outputs reading for disabled dependency vpc"},
      {"a disabled dependency without mocks is unknown", vpc,
       R"(dependency "vpc" {
  config_path = "../vpc"
  enabled     = false
})",
       "{vpc={inputs=?,outputs=?}}"},
      {"a null config_path drops the block", vpc, R"(dependency "vpc" { config_path = null })", "{}"},
      {"an empty config_path is tolerated", {}, R"(dependency "vpc" { config_path = "" })",
       "{vpc={inputs=?,outputs=?}}"},
      {"a number as config_path is tolerated", {}, R"(dependency "vpc" { config_path = 42 })",
       "{vpc={inputs=?,outputs=?}}"},
      {"an unknown config_path with mocks still gets them", {},
       R"(dependency "vpc" {
  config_path  = timestamp() == "" ? "a" : "b"
  mock_outputs = { id = "x" }
})",
       "{vpc={inputs=?,outputs={id=\"x\"}}}"},
      {"a directory without configuration is not read", {{"empty/README", "x"}},
       R"(dependency "vpc" { config_path = "../empty" })", "{vpc={inputs=?,outputs=?}}"},
      {"a unit given as a JSON configuration is read", {{"vpc/copperwick.hcl.json", R"({"inputs": {}})"}},
       R"(dependency "vpc" { config_path = "../vpc" })", "{vpc={inputs=null,outputs=?}}"},
      {"a config_path naming the file itself", vpc, R"(dependency "vpc" { config_path = "../vpc/copperwick.hcl" })",
       "{vpc={inputs=null,outputs=?}}"},
      {"dot-dot steps are cleaned", vpc, R"(dependency "vpc" { config_path = "../nowhere/../vpc" })",
       "{vpc={inputs=null,outputs=?}}"},
      {"a drive letter is a relative path on this system", {}, R"(dependency "vpc" { config_path = "C:/vpc" })",
       "{vpc={inputs=?,outputs=?}}"},
      {"three dependencies, each its own object", {{"a/copperwick.hcl", kPlainUnit}, {"b/copperwick.hcl", kPlainUnit}},
       R"(dependency "a" { config_path = "../a" }
dependency "b" {
  config_path  = "../b"
  mock_outputs = { n = 2 }
}
dependency "c" { config_path = "../c" })",
       "{a={inputs=null,outputs=?},b={inputs=null,outputs={n=2}},c={inputs=?,outputs=?}}"},
      {"a dependency unit whose flags fail is logged and left unread", {{"vpc/copperwick.hcl", "iam_role = nope()\n"}},
       R"(dependency "vpc" { config_path = "../vpc" })", "{vpc={inputs=?,outputs=?}}",
       "Error reading partial config for dependency vpc at"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per case, so one case's files can never satisfy another case's config_path.
    TempTree tree("cw-dep-value");
    for (const auto& [rel, text] : c.files) tree.Write(rel, text);
    // The unit under test is always app/copperwick.hcl, so a path like "../vpc" names a sibling
    // directory of app.
    const std::string app = tree.Write("app/copperwick.hcl", c.app);
    Analysis a(app);
    Outcome got = dependencyValue(a, app);
    // No case here is an error: empty, numeric and unknown paths are tolerated while outputs are
    // skipped, unlike in the Failures test with SkipOutput off.
    EXPECT_FALSE(got.err) << got.err.Message();
    EXPECT_EQ(got.value, c.want);
    // The log is printed on failure so a missing line can be compared with what was written.
    EXPECT_TRUE(a.Logged(c.logged)) << a.log;
  }
}

// The JSON form declares the same blocks: vpc keeps its mocks and "gone", whose config_path is
// null, is dropped just as in HCL syntax.
TEST(DecodeAndRetrieveOutputs, UnitInJSONSyntax) {
  TempTree tree("cw-dep-json");
  tree.Write("vpc/copperwick.hcl", kPlainUnit);
  const std::string app = tree.Write(
      "app/copperwick.hcl.json",
      R"({"dependency": {"vpc": {"config_path": "../vpc", "mock_outputs": {"id": "x"}}, "gone": {"config_path": null}}})");
  Analysis a(app);
  Outcome got = dependencyValue(a, app);
  EXPECT_FALSE(got.err) << got.err.Message();
  EXPECT_EQ(got.value, "{vpc={inputs=null,outputs={id=\"x\"}}}");
}

// Failures reported with the dependency value, with SkipOutput on and off.
TEST(DecodeAndRetrieveOutputs, Failures) {
  // Unlike ValueCase, the parsed unit itself comes from `files`, and SkipOutput is chosen per
  // case.
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // "app/copperwick.hcl" is the unit parsed
    // False means outputs would be fetched, which turns an empty or numeric config_path into an
    // error.
    bool skipOutput;
    std::string want;  // the error's text, with <root> for the tree
  };
  // A cycle message lists the path from the parsed unit up to the first unit seen twice; in the
  // fourth case that unit is b, giving app -> b -> c -> b, and paths such as "../x/../c" or ".."
  // appear cleaned.
  const Case cases[] = {
      {"a cycle of two",
       {{"app/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"},
        {"b/copperwick.hcl", R"(dependency "a" { config_path = "../app" })"}},
       true,
       "Found a dependency cycle between modules: <root>/app/copperwick.hcl -> <root>/b/copperwick.hcl -> "
       "<root>/app/copperwick.hcl"},
      {"a cycle of three, written with dot-dot steps",
       {{"app/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"},
        {"b/copperwick.hcl", R"(dependency "c" { config_path = "../x/../c" })"},
        {"c/copperwick.hcl", R"(dependency "a" { config_path = "../app/copperwick.hcl" })"}},
       true,
       "Found a dependency cycle between modules: <root>/app/copperwick.hcl -> <root>/b/copperwick.hcl -> "
       "<root>/c/copperwick.hcl -> <root>/app/copperwick.hcl"},
      {"a cycle through a unit nested in another",
       {{"app/copperwick.hcl", R"(dependency "inner" { config_path = "inner" })"},
        {"app/inner/copperwick.hcl", R"(dependency "outer" { config_path = ".." })"}},
       true,
       "Found a dependency cycle between modules: <root>/app/copperwick.hcl -> <root>/app/inner/copperwick.hcl -> "
       "<root>/app/copperwick.hcl"},
      {"a cycle that does not pass through the unit parsed",
       {{"app/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"},
        {"b/copperwick.hcl", R"(dependency "c" { config_path = "../c" })"},
        {"c/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"}},
       true,
       "Found a dependency cycle between modules: <root>/app/copperwick.hcl -> <root>/b/copperwick.hcl -> "
       "<root>/c/copperwick.hcl -> <root>/b/copperwick.hcl"},
      {"a dependency whose own dependency is missing",
       {{"app/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"},
        {"b/copperwick.hcl", R"(dependency "gone" { config_path = "../gone" })"}},
       true, "Path: \"<root>/gone\""},
      {"a dependency unit that does not parse",
       {{"app/copperwick.hcl", R"(dependency "b" { config_path = "../b" })"}, {"b/copperwick.hcl", "inputs = {"}}, true,
       "<root>/b/copperwick.hcl:1,11-11: Missing expression"},
      {"an empty config_path with outputs fetched", {{"app/copperwick.hcl", R"(dependency "vpc" { config_path = "" })"}},
       false, "dependency \"vpc\" has invalid config_path"},
      {"a number as config_path with outputs fetched",
       {{"app/copperwick.hcl", R"(dependency "vpc" { config_path = 3 })"}}, false,
       "dependency \"vpc\" has invalid config_path"},
      {"real outputs are never fetched here",
       {{"app/copperwick.hcl", R"(dependency "vpc" { config_path = "../vpc" })"}, {"vpc/copperwick.hcl", kPlainUnit}},
       false, "reading the outputs of dependency \"vpc\" is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-dep-fail");
    for (const auto& [rel, text] : c.files) tree.Write(rel, text);
    // The parsed unit is already among c.files; only its absolute path is taken here.
    const std::string app = tree.Path("app/copperwick.hcl");
    Analysis a(app);
    a.ctx->SkipOutput = c.skipOutput;
    Outcome got = dependencyValue(a, app);
    // Every failure returns no value, only the error.
    EXPECT_EQ(got.value, "<none>");
    std::string want = c.want;
    // Each pass replaces the first "<root>" (6 characters) with the tree's path until none is
    // left, so a text naming several units gets every one.
    for (size_t at; (at = want.find("<root>")) != std::string::npos;) want.replace(at, 6, tree.Path());
    // A substring match, since the error may surround the wanted text with more context.
    EXPECT_NE(got.err.Message().find(want), std::string::npos) << got.err.Message() << "\nwant: " << want;
  }
}

// With outputs fetched (not the server's setting), blocks that need no fetch
// still give a value; only what was decided appears in it.
TEST(DecodeAndRetrieveOutputs, ValueWhenOutputsWouldBeFetched) {
  // SkipOutput is off here, yet no case needs a fetch; attributes nobody decided on are left out
  // of the object instead of shown as "?", so a disabled block gives just {}.
  const ValueCase cases[] = {
      {"a disabled block with an invalid path is no error", {},
       R"(dependency "vpc" {
  config_path = ""
  enabled     = false
})",
       "{vpc={}}"},
      {"skipped outputs without mocks are left out", {{"vpc/copperwick.hcl", kPlainUnit}},
       R"(dependency "vpc" {
  config_path  = "../vpc"
  skip_outputs = true
})",
       "{vpc={inputs=null}}"},
      {"skipped outputs with mocks are the mocks", {},
       R"(dependency "vpc" {
  config_path  = "../vpc"
  skip_outputs = true
  mock_outputs = { id = "x" }
})",
       "{vpc={outputs={id=\"x\"}}}"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-dep-fetching");
    for (const auto& [rel, text] : c.files) tree.Write(rel, text);
    const std::string app = tree.Write("app/copperwick.hcl", c.app);
    Analysis a(app);
    // Outputs would be fetched for any block that needs them; each case avoids that by being
    // disabled or by skip_outputs.
    a.ctx->SkipOutput = false;
    Outcome got = dependencyValue(a, app);
    EXPECT_FALSE(got.err) << got.err.Message();
    EXPECT_EQ(got.value, c.want);
  }
}

// Every block is its own task; none may be lost or mixed up with another.
TEST(DependencyBlocksToCtyValue, ManyBlocksEachKeepTheirOwnOutputs) {
  TempTree tree("cw-dep-many");
  std::string text;
  constexpr int kBlocks = 300;
  for (int i = 0; i < kBlocks; ++i) {
    const std::string n = std::to_string(i);
    // For i = 7 this appends a block named "d7" with config_path "../d7" and mock_outputs { n = 7
    // }.
    text += "dependency \"d" + n + "\" {\n  config_path = \"../d" + n + "\"\n  mock_outputs = { n = " + n + " }\n}\n";
  }
  const std::string app = tree.Write("app/copperwick.hcl", text);
  Analysis a(app);
  auto [file, parseErr] = hclparse::NewParser(a.ctx->ParserOptions)->ParseFromFile(app);
  ASSERT_FALSE(parseErr);
  // Called directly, not through dependencyValue, so the entries can be checked one by one instead
  // of as one long text.
  auto [value, err] = decodeAndRetrieveOutputs(a.call, *a.ctx, a.logger, *file);
  ASSERT_FALSE(err) << err.Message();
  ASSERT_TRUE(value);
  // Every name is distinct, so a dropped or merged block makes the count fall below kBlocks.
  ASSERT_EQ(value->Entries().size(), static_cast<size_t>(kBlocks));
  for (const hcl::ValueEntry& e : value->Entries()) {
    // Names are "d" plus the index, so substr(1) gives the number the mock must hold: d42 must
    // show n=42; inputs are unknown because no d unit exists.
    EXPECT_EQ(show(e.second), "{inputs=?,outputs={n=" + e.first.substr(1) + "}}");
  }
}

// Through the whole pipeline: a failed dependency stage leaves `dependency`
// unknown, so the rest of the unit still evaluates.
TEST(DecodeAndRetrieveOutputs, FailureLeavesTheDependencyValueUnknownInThePipeline) {
  // b points back to app, so following b's dependency closes the cycle app -> b -> app.
  TempTree tree("cw-dep-pipeline");
  tree.Write("b/copperwick.hcl", R"(dependency "a" { config_path = "../app" })");
  const std::string app = tree.Path("app/copperwick.hcl");
  const std::string text = R"(dependency "b" { config_path = "../b" }
inputs = {
  id   = dependency.b.outputs.id
  name = "app"
}
)";
  // app is also written to disk with the text parsed below, so when b's "../app" is followed it
  // finds this unit.
  tree.Write("app/copperwick.hcl", text);
  Analysis a(app);
  auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, app, text);
  // A config comes back alongside the cycle error, so the rest of the unit was still evaluated.
  ASSERT_TRUE(config);
  EXPECT_TRUE(err.Is<DependencyCycleError>()) << err.Message();
  // dependency.b.outputs.id stays unknown after the failed stage and prints as empty text, while
  // name still evaluates to "app".
  EXPECT_EQ(PlainText(hcl::PlainValue{config->Inputs}), "map[id: name:app]");
  // The cycle arrives only as the returned error; no diagnostic is recorded for it.
  EXPECT_TRUE(a.diags.empty());
}

// No vpc unit is written; the mock alone must fill dependency.vpc.outputs.id.
TEST(DecodeAndRetrieveOutputs, MockReadThroughThePipeline) {
  TempTree tree("cw-dep-mock");
  const std::string app = tree.Path("app/copperwick.hcl");
  const std::string text = R"(dependency "vpc" {
  config_path  = "../vpc"
  mock_outputs = { id = "vpc-123" }
}
locals {
  unused = 1
}
inputs = { vpc_id = dependency.vpc.outputs.id }
)";
  Analysis a(app);
  auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, app, text);
  ASSERT_TRUE(config);
  EXPECT_FALSE(err) << err.Message();
  // The mock's id reaches inputs through the normal evaluation of dependency.vpc.outputs.
  EXPECT_EQ(PlainText(hcl::PlainValue{config->Inputs}), "map[vpc_id:vpc-123]");
}

// Symbolic links: a linked unit is reached through its link's path, and a
// directory linking to itself ends when the system stops following it.
TEST(CheckForDependencyBlockCycles, SymbolicLinks) {
  TempTree tree("cw-dep-links");
  tree.Write("vpc/copperwick.hcl", R"(dependency "app" { config_path = "../app" })");
  // vpc-link points at vpc; since app names the link, the cycle is expected to be reported with
  // vpc-link/copperwick.hcl, not the resolved vpc path.
  std::filesystem::create_directory_symlink(tree.Path("vpc"), tree.Path("vpc-link"));
  const std::string app = tree.Write("app/copperwick.hcl", R"(dependency "vpc" { config_path = "../vpc-link" })");
  {
    Analysis a(app);
    Outcome got = dependencyValue(a, app);
    EXPECT_EQ(got.err.Message(), "Found a dependency cycle between modules: " + app + " -> " +
                                     tree.Path("vpc-link/copperwick.hcl") + " -> " + app);
  }

  // loop/me links back to loop, so "me" resolves to loop/me/copperwick.hcl, then
  // loop/me/me/copperwick.hcl and so on, each a longer path to the same file.
  const std::string self = tree.Write("loop/copperwick.hcl", R"(dependency "me" { config_path = "me" })");
  std::filesystem::create_directory_symlink(tree.Path("loop"), tree.Path("loop/me"));
  Analysis a(self);
  Outcome got = dependencyValue(a, self);
  EXPECT_EQ(got.value, "<none>");
  // The walk ends with the file system's own error, expected inside the message, not with a cycle
  // error.
  EXPECT_NE(got.err.Message().find("too many levels of symbolic links"), std::string::npos) << got.err.Message();
}

// Writes a chain u0 -> u1 -> ... -> u<n-1>; the last unit has no dependency.
std::string writeChain(const TempTree& tree, int n) {
  // Every unit but the last names the next; for n = 3 this writes u0 -> ../u1 and u1 -> ../u2, and
  // u2 gets kPlainUnit.
  for (int i = 0; i + 1 < n; ++i) {
    tree.Write("u" + std::to_string(i) + "/copperwick.hcl",
               "dependency \"next\" { config_path = \"../u" + std::to_string(i + 1) + "\" }\n");
  }
  tree.Write("u" + std::to_string(n - 1) + "/copperwick.hcl", kPlainUnit);
  // The head is returned because u0 is the unit the tests parse.
  return tree.Path("u0/copperwick.hcl");
}

TEST(CheckForDependencyBlockCycles, LongChainsEndWithinBounds) {
  {
    TempTree tree("cw-dep-chain");
    // A 200-unit chain is expected to finish without error; the head's value holds only its own
    // dependency, next.
    const std::string head = writeChain(tree, 200);
    Analysis a(head);
    Outcome got = dependencyValue(a, head);
    EXPECT_FALSE(got.err) << got.err.Message();
    EXPECT_EQ(got.value, "{next={inputs=null,outputs=?}}");
  }
  {
    // Past the nesting limit the search stops instead of going on.
    TempTree tree("cw-dep-chain-deep");
    // kMaxParseDepth + 5 units, so following the chain passes the limit before reaching its end.
    const std::string head = writeChain(tree, kMaxParseDepth + 5);
    Analysis a(head);
    Outcome got = dependencyValue(a, head);
    EXPECT_TRUE(got.err.Is<MaxParseDepthError>()) << got.err.Message();
  }
}

TEST(DecodeDependencies, InputsComeFromTheRunCacheOnceRead) {
  TempTree tree("cw-dep-cache");
  tree.Write("vpc/copperwick.hcl", kPlainUnit);
  const std::string app = tree.Write("app/copperwick.hcl", R"(dependency "vpc" { config_path = "../vpc" })");
  Analysis a(app);
  // Caches are attached to the call; an Analysis without them keeps nothing between calls.
  a.call.caches = std::make_shared<RunCaches>();
  EXPECT_EQ(dependencyValue(a, app).value, "{vpc={inputs=null,outputs=?}}");
  // One entry after the first read: vpc's inputs.
  EXPECT_EQ(a.call.caches->DependencyInputs.Size(), 1u);
  // A unit that can no longer be read still has the inputs read before.
  tree.Write("vpc/copperwick.hcl", "iam_role = nope()\n");
  EXPECT_EQ(dependencyValue(a, app).value, "{vpc={inputs=null,outputs=?}}");
  // No such line was logged, so the second call used the cached inputs instead of reading the
  // file.
  EXPECT_FALSE(a.Logged("Error reading partial config"));

  // Without run caches every call reads the unit again.
  Analysis fresh(app);
  Outcome again = dependencyValue(fresh, app);
  EXPECT_EQ(again.value, "{vpc={inputs=?,outputs=?}}") << again.err.Message();
}

TEST(ShouldReturnMockOutputs, Decision) {
  struct Case {
    const char* name;
    std::optional<bool> enabled;
    bool mocks;
    std::optional<std::vector<std::string>> allowed;
    std::string command;
    std::vector<std::string> args;
    bool want;
  };
  using L = std::vector<std::string>;
  // The cases pin down the rule: a disabled block, or mocks with no list or an empty one, returns
  // true; a listed command must equal the original command, and with no command only a listed
  // empty text matches; without mocks the answer is true only while rendering, shown by the
  // command or the CLI arguments.
  const Case cases[] = {
      {"disabled without mocks", false, false, std::nullopt, "", {}, true},
      {"mocks, no list", std::nullopt, true, std::nullopt, "", {}, true},
      {"mocks, empty list", std::nullopt, true, L{}, "apply", {}, true},
      {"mocks, command allowed", true, true, L{"plan", "validate"}, "validate", {}, true},
      {"mocks, command not allowed", true, true, L{"plan"}, "apply", {}, false},
      {"mocks, no command, list given", true, true, L{"plan"}, "", {}, false},
      {"mocks, the empty text listed and no command", true, true, L{""}, "", {}, true},
      {"no mocks", true, false, std::nullopt, "plan", {}, false},
      {"no mocks while rendering", true, false, std::nullopt, "render", {"render"}, true},
      {"no mocks while rendering JSON", true, false, std::nullopt, "", {"--x", "render-json"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the fields the decision reads are set; MockOutputs stays unset unless the case has
    // mocks.
    Dependency dep;
    dep.Name = "vpc";
    dep.Enabled = c.enabled;
    // Even an empty object makes the case count as having mocks.
    if (c.mocks) dep.MockOutputs = hcl::Value::EmptyObjectVal();
    dep.MockOutputsAllowedTerraformCommands = c.allowed;
    ParsingContext pctx;
    pctx.OriginalTerraformCommand = c.command;
    // Arguments are allocated for every case, so there is always a list to inspect, even an empty
    // one.
    pctx.TerraformCliArgs = std::make_shared<IacArgs>();
    pctx.TerraformCliArgs->Arguments = c.args;
    EXPECT_EQ(shouldReturnMockOutputs(dep, pctx), c.want);
  }
}

TEST(GetCleanedTargetConfigPath, Resolution) {
  TempTree tree("cw-dep-resolve");
  tree.Write("hcl/copperwick.hcl", kPlainUnit);
  tree.Write("both/copperwick.hcl", kPlainUnit);
  // both holds the HCL and the JSON file; "../both" is expected to resolve to the JSON one.
  tree.Write("both/copperwick.hcl.json", "{}");
  tree.Mkdir("empty");
  const std::string from = tree.Path("app/copperwick.hcl");
  // An existing directory gets its configuration file name appended, and so does the empty
  // directory; a missing directory or a named file stays as cleaned; relative paths start at app's
  // directory, "C:/x" included; an absolute path is only cleaned of doubled slashes and "." steps.
  const struct {
    const char* configPath;
    std::string want;
  } cases[] = {
      {"../hcl", tree.Path("hcl/copperwick.hcl")},
      {"../both", tree.Path("both/copperwick.hcl.json")},
      {"../empty", tree.Path("empty/copperwick.hcl")},
      {"../missing", tree.Path("missing")},
      {"../hcl/other.hcl", tree.Path("hcl/other.hcl")},
      {"./x/../../hcl/", tree.Path("hcl/copperwick.hcl")},
      {"C:/x", tree.Path("app/C:/x")},
      {"/abs//dir/./f.hcl", "/abs/dir/f.hcl"},
  };
  // `from` need not exist; only its directory is used.
  for (const auto& c : cases) EXPECT_EQ(getCleanedTargetConfigPath(c.configPath, from), c.want) << c.configPath;
}

TEST(DependencyBlocksToModuleDependencies, EnabledKnownPathsAsWritten) {
  Analysis a("/nowhere/copperwick.hcl");
  // No blocks gives no result at all, not an empty list.
  EXPECT_FALSE(dependencyBlocksToModuleDependencies(a.logger, {}));

  // Builds a block with only Name, ConfigPath and Enabled set.
  auto block = [](std::string name, hcl::Value path, std::optional<bool> enabled = std::nullopt) {
    Dependency d;
    d.Name = std::move(name);
    d.ConfigPath = std::move(path);
    d.Enabled = enabled;
    return d;
  };
  const Dependencies blocks{block("a", hcl::Value::StringVal("../a")),
                            block("empty", hcl::Value::StringVal("")),
                            block("off", hcl::Value::StringVal("../off"), false),
                            block("num", hcl::Value::NumberIntVal(1)),
                            block("later", hcl::Value::DynamicVal()),
                            block("b", hcl::Value::StringVal("../b"), true)};
  std::optional<ModuleDependencies> got = dependencyBlocksToModuleDependencies(a.logger, blocks);
  ASSERT_TRUE(got);
  // Kept are known texts from blocks not disabled, in block order and as written, the empty one
  // included; off, num and later are dropped.
  EXPECT_EQ(got->Paths, (std::vector<std::string>{"../a", "", "../b"}));
  // The log shows the name between escaped quotes, so the pattern has a backslash before each
  // quote.
  EXPECT_TRUE(a.Logged("Skipping dependency \\\"num\\\": ConfigPath is not a valid known string value")) << a.log;
  EXPECT_TRUE(a.Logged("Skipping dependency \\\"later\\\"")) << a.log;
  // A disabled block is dropped without any log line naming it.
  EXPECT_FALSE(a.Logged("\\\"off\\\""));
}

}  // namespace
}  // namespace cw::config
