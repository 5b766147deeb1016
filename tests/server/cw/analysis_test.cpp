// Stack documents and the values files units read, analysed through the document state on real trees: what is published, logged, stored and hovered.
#include "server/cw/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../config/pipeline_fixture.h"
#include "config/stack_config.h"
#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

using config::testing::TempTree;

std::string published(const std::vector<lsp::Diagnostic>& diags) {
  std::string out;
  for (const lsp::Diagnostic& d : diags) out += Str(d.range) + " " + d.message + "\n";
  return out;
}

const char* const kUnitBlock = "unit \"app\" {\n  source = \"../units/app\"\n  path   = \"app\"\n}\n";

TEST(StackAnalysisTest, PublishesOnlyTheStacksOwnHCLProblems) {
  struct Case {
    const char* name;
    std::string text;
    const char* diagnostics;  // "range message" lines
    const char* error;        // the logged evaluation error; "" when none
  };
  const Case cases[] = {
      {"units, nested stacks and locals",
       std::string("locals {\n  env = \"dev\"\n}\n") + kUnitBlock +
           "stack \"net\" {\n  source = \"../stacks/net\"\n  path   = \"net-${local.env}\"\n}\n",
       "", ""},
      {"duplicate names are checks, not HCL problems",
       std::string(kUnitBlock) + "unit \"app\" {\n  source = \"s\"\n  path   = \"other\"\n}\n", "",
       "error occurred:\n\n* duplicate unit name found: 'app'\n"},
      {"blank fields",
       "unit \"\" {\n  source = \"s\"\n  path   = \"a\"\n}\nstack \"x\" {\n  source = \"\"\n  path   = \"b\"\n}\n", "",
       "2 errors occurred:\n\n* unit at index 0 has empty name\n\n* stack 'x' has empty source\n"},
      {"missing source", "unit \"app\" {\n  path = \"app\"\n}\n",
       "0:11-0:11 Missing required argument: The argument \"source\" is required, but no definition was found.\n",
       "*"},
      {"values are never passed to a stack", std::string(kUnitBlock) +
           "stack \"net\" {\n  source = \"s\"\n  path   = \"n\"\n  values = { region = values.region }\n}\n",
       "", "*"},
      {"syntax error", "unit \"app\" {\n  source = \n}\n",
       "1:11-2:0 Invalid expression: Expected the start of an expression, but found an invalid expression token.\n",
       "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedLog log;
    State state;
    const std::string uri = "file:///w/live/copperwick.stack.hcl";
    EXPECT_EQ(published(state.OpenDocument(log.get(), uri, c.text)), c.diagnostics);
    auto errors = log.With("Error parsing stack config");
    const Store* store = state.Find(uri);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->fileType, FileType::Stack);
    EXPECT_TRUE(store->cfgAsCty.IsNull());
    if (*c.error == 0) {
      EXPECT_TRUE(errors.empty());
      ASSERT_NE(store->stackCfg, nullptr);
      EXPECT_FALSE(store->stackCfgAsCty.IsNull());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0]["level"], "ERROR");
      if (std::string(c.error) != "*") {
        EXPECT_EQ(errors[0]["error"], c.error);
      }
      // On failure nothing is stored but the tree and the text.
      EXPECT_EQ(store->stackCfg, nullptr);
      EXPECT_TRUE(store->stackCfgAsCty.IsNull());
      EXPECT_NE(store->ast, nullptr);
    }
    EXPECT_EQ(log.With("Stack Config").size(), 1u);
  }
}

TEST(StackAnalysisTest, StoredRecordValueFormAndLog) {
  CapturedLog log;
  State state;
  const std::string uri = "file:///w/live/copperwick.stack.hcl";
  state.OpenDocument(log.get(), uri, std::string("locals {\n  env = \"dev\"\n}\n") + kUnitBlock +
                                         "x = local.env\n");
  // An unexpected attribute fails the decode: nothing stored.
  EXPECT_EQ(state.Find(uri)->stackCfg, nullptr);

  state.UpdateDocument(log.get(), uri,
                       std::string("locals {\n  env = \"dev\"\n}\n") + kUnitBlock +
                           "stack \"net\" {\n  source = \"s\"\n  path   = local.env\n}\n");
  const Store* store = state.Find(uri);
  ASSERT_NE(store->stackCfg, nullptr);
  ASSERT_EQ(store->stackCfg->Stacks.size(), 1u);
  EXPECT_EQ(store->stackCfg->Stacks[0]->Path, "dev");
  const hcl::Value* unit = store->stackCfgAsCty.Find("unit");
  ASSERT_TRUE(unit && unit->Find("app"));
  auto logged = log.With("Stack Config");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1]["uri"], uri);
  EXPECT_EQ(logged[1]["config"],
            "StackConfig{Locals = [env], Stacks = [net(source=s path=dev)], Units = [app(source=../units/app path=app)]}");
  // Hover shows nothing in a stack file, locals included.
  EXPECT_EQ(state.Hover(log.get(), 1, uri, {1, 3}).result.contents.value, "");
  EXPECT_EQ(state.Hover(log.get(), 2, uri, {10, 18}).result.contents.value, "");
}

TEST(StackAnalysisTest, UnitReadsTheValuesFileOfItsDirectory) {
  struct Case {
    const char* name;
    const char* valuesFile;  // nullptr: none in the unit's directory
    const char* hover;       // shown for local.region
    bool configured;         // whether the unit evaluated
  };
  const Case cases[] = {
      {"values file present", "region = \"eu-west-1\"\n", "```hcl\nregion = \"eu-west-1\"\n```", true},
      {"no values file", nullptr, "", true},
      {"values file without the attribute", "zone = \"a\"\n", "", true},
      {"broken values file", "region = \n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-analysis-values");
    if (c.valuesFile) tree.Write("app/copperwick.values.hcl", c.valuesFile);
    const std::string path = tree.Write("app/copperwick.hcl", "");
    const std::string uri = "file://" + path;
    CapturedLog log;
    State state;
    // The problems of a missing or broken values file lie in that file, or arise only
    // because it is missing: none is the unit's to show.
    EXPECT_EQ(published(state.OpenDocument(log.get(), uri,
                                           "locals {\n  region = values.region\n}\ninputs = {\n  r = local.region\n}\n")),
              "");
    EXPECT_EQ(state.Hover(log.get(), 1, uri, {4, 14}).result.contents.value, c.hover);
    EXPECT_EQ(state.Find(uri)->cfg != nullptr, c.configured);
    EXPECT_EQ(log.With("Error parsing Copperwick config").size(), c.configured && c.hover[0] ? 0u : 1u);
  }
}

TEST(StackAnalysisTest, ValuesDocumentsGetNoAnalysis) {
  CapturedLog log;
  State state;
  EXPECT_EQ(published(state.OpenDocument(log.get(), "file:///w/copperwick.values.hcl", "a = nope(\nunit {\n")), "");
  const Store* store = state.Find("file:///w/copperwick.values.hcl");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->stackCfg, nullptr);
  EXPECT_EQ(store->cfg, nullptr);
  EXPECT_TRUE(log.With("Error parsing stack config").empty());
}

// Broken text of every kind a stack file passes through while it is typed: each prefix is
// analysed, publishes only ranges inside the text, and stores a record only when it is whole.
TEST(StackAnalysisTest, EveryPrefixOfAStackDocumentIsAnalysed) {
  const std::string doc =
      "locals {\n  env = \"dev\"\n  name = \"${local.env}-${[for x in local.l : x][0]}\"\n}\n"
      "unit \"app\" {\n  source = \"../units/app\"\n  path   = \"app-${local.env}\"\n"
      "  values = { a = values.a, b = local.name }\n}\n"
      "stack \"net\" {\n  source = \"s\"\n  path   = <<EOT\nnet\nEOT\n}\n";
  CapturedLog log(logger::kError);
  State state;
  const std::string uri = "file:///w/copperwick.stack.hcl";
  for (size_t cut = 0; cut <= doc.size(); ++cut) {
    const std::string text = doc.substr(0, cut);
    const uint32_t lines = static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
    for (const lsp::Diagnostic& d : state.UpdateDocument(log.get(), uri, text)) {
      EXPECT_LE(d.range.start.line, lines) << cut;
      EXPECT_LE(d.range.end.line, lines) << cut;
    }
    const Store* store = state.Find(uri);
    ASSERT_NE(store, nullptr);
    if (store->stackCfg) {
      EXPECT_FALSE(store->stackCfg->Units.empty() && store->stackCfg->Stacks.empty()) << cut;
    }
  }
  // The whole text evaluates, except for the values no stack is handed here.
  EXPECT_EQ(state.Find(uri)->stackCfg, nullptr);
}

}  // namespace
}  // namespace cw::server
