// The unit pipeline on real file trees: stage order, stopping and collected failures, conversion with metadata, caches, and documents that must not stall an analysis.
#include "config/unit_pipeline.h"

#include <gtest/gtest.h>

#include "config/analysis_budget.h"
#include "config/config_caches.h"
#include "config/errors.h"
#include "config/locals.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

// Holds both results of ParseConfigString so a helper can return them together; config is null
// when the parse stopped.
struct Parsed {
  std::shared_ptr<CopperwickConfig> config;
  Error err;
};

// The arguments go in the order call, context, logger, unlike the stack reads, which take the
// logger before the context.
Parsed parseText(Analysis& a, const std::string& path, const std::string& text) {
  auto [config, err] = ParseConfigString(a.call, *a.ctx, a.logger, path, text);
  return {config, err};
}

std::string plainText(const std::optional<PlainMap>& m) {
  return m ? PlainText(hcl::PlainValue{*m}) : "<none>";
}

// A unit file that uses many top-level items at once. It has out-of-order locals with a for
// expression and a function inside an interpolation, inputs, a terraform block, prevent_destroy
// and a dependency. Each item also records which file it was found in.
TEST(ParseConfigString, RealisticUnitEvaluatesLocalsFunctionsAndInputsWithMetadata) {
  TempTree tree("cw-pipeline-unit");
  const std::string path = tree.Path("app/copperwick.hcl");
  Analysis a(path);
  // Traced: base is 2, so sizes = [1 * 2, 2 * 2] = [2, 4], and name = "prod" + "-" + upper("app")
  // = "prod-APP". Both refer to locals written after them.
  const std::string text = R"(locals {
  env    = "prod"
  name   = "${local.env}-${upper("app")}"
  sizes  = [for s in [1, 2] : s * local.base]
  base   = 2
}
inputs = {
  name  = local.name
  sizes = local.sizes
  vpc   = dependency.vpc.outputs.id
}
terraform {
  source = "git::https://example.com/modules.git//app"
}
prevent_destroy = true
dependency "vpc" {
  config_path = "../vpc"
}
)";
  Parsed got = parseText(a, path, text);
  ASSERT_TRUE(got.config);
  EXPECT_FALSE(got.err) << got.err.Message();
  EXPECT_EQ(plainText(got.config->Locals), "map[base:2 env:prod name:prod-APP sizes:[2 4]]");
  // Dependency outputs are unknown without their unit's outputs; unknowns in inputs become "".
  EXPECT_EQ(PlainText(hcl::PlainValue{got.config->Inputs}), "map[name:prod-APP sizes:[2 4] vpc:]");
  ASSERT_TRUE(got.config->Terraform);
  EXPECT_EQ(got.config->Terraform->Source.value_or(""), "git::https://example.com/modules.git//app");
  EXPECT_EQ(got.config->PreventDestroy, std::optional<bool>(true));
  ASSERT_EQ(got.config->CopperwickDependencies.size(), 1u);

  const std::map<std::string, std::string> found{{"found_in_file", path}};
  // Locals and inputs are looked up by key and the dependency by its block label. terraform and
  // prevent_destroy, one of each, use their own kind as the name.
  for (auto [kind, name] : std::vector<std::pair<std::string, std::string>>{{"locals", "name"},
                                                                            {"inputs", "vpc"},
                                                                            {"terraform", "terraform"},
                                                                            {"prevent_destroy", "prevent_destroy"},
                                                                            {"dependency", "vpc"}}) {
    EXPECT_EQ(got.config->GetMapFieldMetadata(kind, name), found) << kind << "-" << name;
  }
  // A key the inputs do not have gives an empty optional rather than an empty map.
  EXPECT_FALSE(got.config->GetMapFieldMetadata("inputs", "nope"));
  EXPECT_TRUE(a.diags.empty());
}

// Each case stops the parse, returning no configuration and an error with exactly the given text.
// Reading a dependency's inputs stops the parse only in a top-level attribute; inside a block it
// is collected instead, as the next test shows.
TEST(ParseConfigString, StoppingFailuresReturnNoConfiguration) {
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"bare include under the server's settings", "copperwick.hcl", "include {\n  path = \"../root.hcl\"\n}\n",
       "failed to find control bare-include"},
      {"bare include in JSON", "copperwick.hcl.json", R"({"include": [{"path": "../root.hcl"}]})",
       "failed to find control bare-include"},
      {"top-level attribute reading a dependency's inputs", "copperwick.hcl",
       "inputs = {\n  a = dependency.vpc.inputs.cidr\n}\n",
       "Reading inputs from dependencies is no longer supported. To acquire values from dependencies, use outputs "
       "(dependency.foo.outputs.bar) instead."},
      {"generate block with an unknown if_disabled", "copperwick.hcl",
       "generate \"p\" {\n  path = \"p.tf\"\n  if_exists = \"skip\"\n  if_disabled = \"bogus\"\n  contents = \"\"\n}\n",
       "error occurred:\n\n* bogus is not a valid value for generate if_disabled\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-pipeline-stop");
    // Each case gets its own tree. The file name comes from the case, so the JSON document is read
    // as copperwick.hcl.json.
    const std::string path = tree.Path(std::string("app/") + c.file);
    Analysis a(path);
    Parsed got = parseText(a, path, c.text);
    EXPECT_FALSE(got.config);
    EXPECT_EQ(got.err.Message(), c.error);
  }
}

// Here the configuration still comes back, with prevent_destroy = true read in every case, and the
// error text contains each wanted string. A missing dependencies path is reported as written and,
// in parentheses, as the absolute path it resolves to.
TEST(ParseConfigString, CollectedFailuresComeBackWithTheConfiguration) {
  TempTree tree("cw-pipeline-collect");
  // Only vpc exists, so of the two dependency paths only ../nope is reported.
  tree.Mkdir("vpc");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> errors;  // each must appear in the combined text
  };
  const Case cases[] = {
      {"an attribute the schema does not know",
       "prevent_destroy = true\nnot_a_setting = 1\n", {"Unsupported argument"}},
      {"an inputs reference inside a nested block is not the deprecated usage",
       "dependency \"vpc\" {\n  config_path = \"../vpc\"\n}\n"
       "terraform {\n  source = dependency.vpc.inputs.src\n}\nprevent_destroy = true\n",
       {"Unsuitable value: value must be known"}},
      {"duplicate generate names",
       "prevent_destroy = true\n"
       "generate \"p\" {\n  path = \"one.tf\"\n  if_exists = \"skip\"\n  contents = \"\"\n}\n"
       "generate \"p\" {\n  path = \"two.tf\"\n  if_exists = \"skip\"\n  contents = \"\"\n}\n",
       {"Detected generate blocks with the same name: [p]"}},
      {"generate without if_exists",
       "prevent_destroy = true\ngenerate \"q\" {\n  path = \"q.tf\"\n  contents = \"\"\n}\n",
       {"generate block \"q\" is missing required attribute \"if_exists\""}},
      {"dependencies path that does not exist",
       "prevent_destroy = true\ndependencies {\n  paths = [\"../vpc\", \"../nope\"]\n}\n",
       {"Found paths in the 'dependencies' block that do not exist: [../nope (" + tree.Path("nope") + ")]"}},
      {"hook without execute",
       "prevent_destroy = true\nterraform {\n  before_hook \"h\" {\n    commands = [\"plan\"]\n    execute = []\n  }\n}\n",
       {"Error with hook h. Need at least one non-empty argument in 'execute'."}},
      {"locals that fail", "prevent_destroy = true\nlocals {\n  a = local.b\n  b = local.a\n}\n",
       {"Can't evaluate expression; The local reference 'b' is not evaluated."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree.Path("app/copperwick.hcl");
    Analysis a(path);
    Parsed got = parseText(a, path, c.text);
    ASSERT_TRUE(got.config) << got.err.Message();
    EXPECT_EQ(got.config->PreventDestroy, std::optional<bool>(true));
    if (c.errors.empty()) {
      EXPECT_FALSE(got.err) << got.err.Message();
    }
    // Matched as substrings, since other text may surround each message in the combined error.
    for (const std::string& want : c.errors) EXPECT_NE(got.err.Message().find(want), std::string::npos) << got.err.Message();
  }
}

// The name clash of the two blocks named p is reported, and the later block replaces the earlier.
// The attribute adds attr beside it, giving two entries. if_disabled and the comment prefix, left
// unwritten, take "skip" and "# ".
TEST(ParseConfigString, GenerateBlocksAndAttribute) {
  TempTree tree("cw-pipeline-generate");
  const std::string path = tree.Path("copperwick.hcl");
  Analysis a(path);
  Parsed got = parseText(a, path,
                         "generate \"p\" {\n  path = \"one.tf\"\n  if_exists = \"skip\"\n  contents = \"a\"\n}\n"
                         "generate \"p\" {\n  path = \"two.tf\"\n  if_exists = \"overwrite\"\n  contents = \"b\"\n}\n"
                         "generate = {\n  attr = {\n    path = \"attr.tf\"\n    if_exists = \"error\"\n"
                         "    contents = \"c\"\n    disable = \"true\"\n  }\n}\n");
  ASSERT_TRUE(got.config);
  EXPECT_EQ(got.err.Message(), "error occurred:\n\n* Detected generate blocks with the same name: [p]\n");
  ASSERT_EQ(got.config->GenerateConfigs.size(), 2u);
  const GenerateConfig& p = got.config->GenerateConfigs.at("p");
  EXPECT_EQ(p.Path, "two.tf");  // the later block
  EXPECT_EQ(p.IfExists, GenerateConfigExists::Overwrite);
  EXPECT_EQ(p.IfDisabledStr, "skip");
  EXPECT_EQ(p.CommentPrefix, "# ");
  const GenerateConfig& attr = got.config->GenerateConfigs.at("attr");
  EXPECT_EQ(attr.Path, "attr.tf");
  // disable is written as the string "true" and still reads as true.
  EXPECT_TRUE(attr.Disable);  // read leniently from a text
  EXPECT_TRUE(got.config->GetMapFieldMetadata("generate", "attr"));
}

// A copperwick.values.hcl beside the unit file becomes the values variable for locals and inputs,
// and reading it is logged. When that file does not parse, the unit parse returns no configuration
// and a diagnostics error, although the unit's own text is valid.
TEST(ParseConfigString, ValuesFileOfTheUnitDirectory) {
  TempTree tree("cw-pipeline-values");
  const std::string path = tree.Path("app/copperwick.hcl");
  tree.Write("app/copperwick.values.hcl", "region = \"eu-west-1\"\n");
  Analysis a(path);
  Parsed got = parseText(a, path, "locals {\n  r = values.region\n}\ninputs = {\n  region = values.region\n}\n");
  ASSERT_TRUE(got.config) << got.err.Message();
  EXPECT_FALSE(got.err) << got.err.Message();
  EXPECT_EQ(plainText(got.config->Locals), "map[r:eu-west-1]");
  EXPECT_TRUE(a.Logged("Reading Copperwick stack values file at " + tree.Path("app/copperwick.values.hcl")));

  tree.Write("app/copperwick.values.hcl", "region = \n");
  Analysis broken(path);
  Parsed none = parseText(broken, path, "inputs = {}\n");
  EXPECT_FALSE(none.config);
  EXPECT_TRUE(none.err.Is<hclparse::DiagnosticsError>()) << none.err.Message();
}

// An unclosed brace gives no configuration and a diagnostics error, and the diagnostics also reach
// the handlers.
TEST(ParseConfigString, ParseFailureReturnsTheParseError) {
  Analysis a("/u/copperwick.hcl");
  Parsed got = parseText(a, "/u/copperwick.hcl", "inputs = {\n");
  EXPECT_FALSE(got.config);
  EXPECT_TRUE(got.err.Is<hclparse::DiagnosticsError>());
  EXPECT_FALSE(a.diags.empty());
}

// feature.size.value takes the default 3, so s = 3 * 2 = 6. Both flags are kept even though bare
// has no default.
TEST(ParseConfigString, FeatureFlagsBindFeatureWithTheirDefaults) {
  TempTree tree("cw-pipeline-feature");
  const std::string path = tree.Path("copperwick.hcl");
  Analysis a(path);
  Parsed got = parseText(a, path,
                         "feature \"size\" {\n  default = 3\n}\nfeature \"bare\" {\n}\n"
                         "locals {\n  s = feature.size.value * 2\n}\n");
  ASSERT_TRUE(got.config);
  EXPECT_EQ(plainText(got.config->Locals), "map[s:6]");
  EXPECT_EQ(got.config->FeatureFlags.size(), 2u);
  // Reported by the flag check and again by the feature value, in the
  // partial parse that reads the role settings and in the base blocks.
  const std::string missing = "* feature flag bare does not have a default value in " + path + "\n";
  EXPECT_EQ(got.err.Message(),
            "4 errors occurred:\n\n" + missing + "\n" + missing + "\n" + missing + "\n" + missing);
}

// iam_role fills IamRole and is also stored in the process-wide IAMRoleCache, keyed by the full
// file text followed by "-<nil>". The random tree path is part of that text, so the key cannot
// meet an entry left by another test in the same process.
TEST(ParseConfigString, RoleOptionsAreReadOncePerTextIntoTheProcessCache) {
  TempTree tree("cw-pipeline-role");
  const std::string path = tree.Path("copperwick.hcl");
  const std::string text = "iam_role = \"arn:aws:iam::1:role/unit-" + tree.Path() + "\"\n";
  Analysis a(path);
  Parsed got = parseText(a, path, text);
  ASSERT_TRUE(got.config);
  EXPECT_EQ(got.config->IamRole, "arn:aws:iam::1:role/unit-" + tree.Path());
  auto cached = IAMRoleCache().Get(text + "-<nil>");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->RoleARN, "arn:aws:iam::1:role/unit-" + tree.Path());
  // No web identity token was written, so the cached entry holds an empty one.
  EXPECT_EQ(cached->WebIdentityToken, "");
}

// A missing file gives a message naming the path. A ParseDepth above kMaxParseDepth gives the
// depth error, whose message shows the limit and the current depth. With run caches set, two reads
// of one file leave one entry in the parsed-file cache.
TEST(ParseConfigFile, MissingFileDepthAndTheParsedFileCache) {
  TempTree tree("cw-pipeline-file");
  Analysis a(tree.Path("app/copperwick.hcl"));
  auto [none, missingErr] = ParseConfigFile(a.call, *a.ctx, a.logger, tree.Path("app/copperwick.hcl"));
  EXPECT_FALSE(none);
  EXPECT_EQ(missingErr.Message(),
            "You attempted to run copperwick in a folder that does not contain a copperwick.hcl file. Please add a "
            "copperwick.hcl file and try again.\n\nPath: \"" +
                tree.Path("app/copperwick.hcl") + "\"");

  const std::string path = tree.Write("app/copperwick.hcl", "prevent_destroy = true\n");
  a.ctx->ParseDepth = kMaxParseDepth + 1;
  auto [deep, depthErr] = ParseConfigFile(a.call, *a.ctx, a.logger, path);
  EXPECT_FALSE(deep);
  EXPECT_EQ(depthErr.Message(),
            "maximum parse depth of 1000 exceeded (current depth: 1001). This usually indicates circular includes or "
            "extremely deep config nesting.");

  a.ctx->ParseDepth = 0;
  // A fresh RunCaches, so the count below covers only these two reads.
  a.call.caches = std::make_shared<RunCaches>();
  for (int i = 0; i < 2; ++i) {
    auto [config, err] = ParseConfigFile(a.call, *a.ctx, a.logger, path);
    ASSERT_TRUE(config) << err.Message();
    EXPECT_EQ(config->PreventDestroy, std::optional<bool>(true));
  }
  EXPECT_EQ(a.call.caches->ParsedFiles.Size(), 1u);
  EXPECT_EQ(a.ctx->ParseDepth, 0);  // the caller's context is untouched
}

// With both files present the JSON one is chosen; with only copperwick.hcl, that one. An empty
// directory still gives its copperwick.hcl path though no file exists, and a path to a file comes
// back unchanged.
TEST(GetDefaultConfigPath, PrefersTheJSONConfiguration) {
  TempTree tree("cw-pipeline-default");
  tree.Write("both/copperwick.hcl", "");
  tree.Write("both/copperwick.hcl.json", "{}");
  tree.Write("hcl/copperwick.hcl", "");
  tree.Mkdir("empty");
  const std::string file = tree.Write("file/custom.hcl", "");
  EXPECT_EQ(GetDefaultConfigPath(tree.Path("both")), tree.Path("both/copperwick.hcl.json"));
  EXPECT_EQ(GetDefaultConfigPath(tree.Path("hcl")), tree.Path("hcl/copperwick.hcl"));
  EXPECT_EQ(GetDefaultConfigPath(tree.Path("empty")), tree.Path("empty/copperwick.hcl"));
  EXPECT_EQ(GetDefaultConfigPath(file), file);
}

// Documents written to stall an analysis: each must end, with its problem
// shown at the document or returned as an error.
TEST(AnalysisBudget, HostileDocumentsEndWithADiagnosticOrAnError) {
  // Builds a locals block from n lines, taking line i from the callback. For example, n = 2 with
  // "li = i" gives l0 = 0 and l1 = 1.
  auto repeat = [](int n, auto line) {
    std::string out = "locals {\n";
    for (int i = 0; i < n; ++i) out += line(i);
    return out + "}\n";
  };
  struct Case {
    const char* name;
    std::string text;
    // A summary among the diagnostics, or text in the error; "" when the document is fine.
    const char* diagnostic;
    const char* error;
  };
  // Worked sizes: the string starts at 16 characters and doubles 47 times, to 16 × 2^47 by l47.
  // The nested list holds 2 leaves in l0 and 2^64 in l63. Each of the 2000 locals builds 1000 ×
  // 600 = 600,000 inner elements. big holds 1000 × 300 = 300,000 numbers, which 200 inputs repeat
  // into 60,000,000. Independent locals read cleanly however many there are, while 10,000 chained
  // ones hit the iteration limit.
  const Case cases[] = {
      {"10,000 locals", repeat(10000, [](int i) { return "  l" + std::to_string(i) + " = " + std::to_string(i) + "\n"; }),
       "", ""},
      {"10,000 chained locals",
       repeat(10000, [](int i) {
         return i == 0 ? std::string("  l0 = 0\n")
                       : "  l" + std::to_string(i) + " = local.l" + std::to_string(i - 1) + "\n";
       }),
       "", "Maximum iterations reached"},
      {"a locals cycle", "locals {\n  a = local.b\n  b = local.c\n  c = local.a\n}\n", "Can't evaluate expression",
       "The local reference 'a' is not evaluated."},
      {"a string doubled by each local",
       repeat(48, [](int i) {
         return i == 0 ? std::string("  l0 = \"xxxxxxxxxxxxxxxx\"\n")
                       : "  l" + std::to_string(i) + " = \"${local.l" + std::to_string(i - 1) + "}${local.l" +
                             std::to_string(i - 1) + "}\"\n";
       }),
       "Expression too complex", ""},
      {"a list of itself, doubled by each local",
       repeat(64, [](int i) {
         return i == 0 ? std::string("  l0 = [1, 1]\n")
                       : "  l" + std::to_string(i) + " = [local.l" + std::to_string(i - 1) + ", local.l" +
                             std::to_string(i - 1) + "]\n";
       }),
       "Value too large", ""},
      {"many locals each close to one expression's bound",
       repeat(2000, [](int i) {
         return "  l" + std::to_string(i) + " = length([for a in range(1000) : [for b in range(600) : b]])\n";
       }),
       "Expression too complex", ""},
      {"inputs that repeat a large local",
       "locals {\n  big = [for i in range(1000) : [for j in range(300) : j]]\n}\ninputs = {\n" +
           [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "  k" + std::to_string(i) + " = local.big\n";
             return s;
           }() + "}\n",
       "", "was stopped after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis a("/u/app/copperwick.hcl");
    Parsed got = parseText(a, "/u/app/copperwick.hcl", c.text);
    std::vector<std::string> summaries = a.Summaries();
    // A non-empty diagnostic must be among the summaries, and a non-empty error must appear in the
    // error message.
    if (*c.diagnostic) {
      EXPECT_NE(std::find(summaries.begin(), summaries.end(), c.diagnostic), summaries.end()) << got.err.Message();
    }
    if (*c.error) {
      EXPECT_NE(got.err.Message().find(c.error), std::string::npos) << got.err.Message();
    }
    // With neither expected, the document must read with no error at all.
    if (!*c.diagnostic && !*c.error) {
      EXPECT_FALSE(got.err) << got.err.Message();
    }
    // Whatever the budget left over, one diagnostic per problem, not one per local.
    EXPECT_LT(a.diags.size(), 100u);
  }
}

TEST(AnalysisBudget, IsSharedByEveryEvaluationOfOneAnalysis) {
  // Each local alone is cheap; together they exceed a small budget, and the
  // evaluation stops at the local where it ran out instead of at each one.
  Analysis a("/u/copperwick.hcl");
  a.ctx->EvalBudget = std::make_shared<hcl::StepBudget>(5000);
  std::string text = "locals {\n";
  for (int i = 0; i < 3000; ++i) text += "  l" + std::to_string(i) + " = [1, 2, 3]\n";
  text += "}\n";
  Parsed got = parseText(a, "/u/copperwick.hcl", text);
  // After the parse the shared budget is spent, an error comes back, and no more than two
  // diagnostics are recorded.
  EXPECT_TRUE(a.ctx->EvalBudget->Exhausted());
  EXPECT_TRUE(got.err);
  EXPECT_LE(a.diags.size(), 2u);
  // A fresh analysis has its own budget.
  Analysis b("/u/copperwick.hcl");
  Parsed fine = parseText(b, "/u/copperwick.hcl", "locals {\n  a = 1\n}\n");
  EXPECT_FALSE(fine.err) << fine.err.Message();
}

TEST(AnalysisBudget, AFileThatReadsItselfEndsWithTheDepthError) {
  // Each parse of the file parses it again, one level deeper, as an include
  // of itself or read_copperwick_config of its own path does.
  TempTree tree("cw-pipeline-self");
  const std::string path = tree.Write("copperwick.hcl", "locals {\n  a = 1\n}\nprevent_destroy = true\n");
  Analysis a(path);
  // A hundred levels below the limit: the full thousand take about 6.6 KB of
  // stack each, more than a sanitizer build's stack holds.
  a.ctx->ParseDepth = kMaxParseDepth - 100;
  // The conversion step is replaced so that it parses the same path again with the context it was
  // handed, not a.ctx, so each nested parse starts one level deeper. The file name and decoded
  // file arguments are ignored.
  a.ctx->ConvertToCopperwickConfigFunc = [&a, path](const ParsingContext& ctx, const std::string&,
                                                    const copperwickConfigFile&) -> ConfigResult {
    return ParseConfigFile(a.call, ctx, a.logger, path);
  };
  // Starting 100 levels below kMaxParseDepth, the nesting reaches the limit, and the outer call
  // returns no configuration and a MaxParseDepthError.
  auto [config, err] = ParseConfigFile(a.call, *a.ctx, a.logger, path);
  EXPECT_FALSE(config);
  EXPECT_TRUE(err.Is<MaxParseDepthError>()) << err.Message();
}

}  // namespace
}  // namespace cw::config
