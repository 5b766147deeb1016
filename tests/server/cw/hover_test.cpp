// Hover: the cursor analysis, and the evaluated value of a local shown through the stored
// analysis of an opened document.
#include "server/cw/hover.h"

#include <gtest/gtest.h>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

// Each case pairs a cursor fixture with the word and context GetHoverTargetWithContext should
// return; a context of "null" means the word is not a two-part `local.` reference, as with three
// parts, one part, another root or a capitalised root.
TEST(HoverTargetTest, WordAndContext) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* word;
    const char* context;
    const char* logged;
  };
  // For "x = local.na|me" the cursor sits at 0:12 inside "name", so the word is only the step
  // after `local.`; a cursor right after the name or right after the dot still resolves to the
  // local, the latter with an empty word.
  const Case cases[] = {
      {"name of a local", "x = local.na|me\n", "name", "local", "Found local variable"},
      {"right after the reference", "x = local.name|\n", "name", "local", "Found local variable"},
      {"`local.` alone", "x = local.|\n", "", "local", "Found local variable"},
      {"three parts", "x = local.name.a|ttr\n", "local.name.attr", "null", "Invalid word found"},
      {"one part", "x = lo|cal\n", "local", "null", "Invalid word found"},
      {"other roots", "x = var.na|me\n", "var.name", "null", nullptr},
      {"case matters", "x = Local.na|me\n", "Local.name", "null", nullptr},
      {"hyphen ends the word", "x = local.m|y-name\n", "my", "local", "Found local variable"},
      {"no word", "x = (|)\n", "", "null", "No word found"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    StoreFixture f = MakeStore(c.fixture);
    auto [word, context] = GetHoverTargetWithContext(log.get(), f.store, f.cursor);
    EXPECT_EQ(word, c.word) << c.name;
    EXPECT_EQ(context, c.context) << c.name;
    // A null logged message means the case checks no log line; otherwise exactly one line with
    // that message must be written.
    if (c.logged != nullptr) {
      EXPECT_EQ(log.With(c.logged).size(), 1u) << c.name;
    }
  }
}

// Positions are zero-based: at {6, 12} the cursor is inside "region" of "a = local.region", and
// {6, 16} is the byte just past its end, which still counts.
TEST(HoverTest, ShowsTheEvaluatedLocalInAnHCLFence) {
  const std::string unit =
      "locals {\n"
      "  region = \"us-east-1\"\n"
      "  zones  = [\"a\", \"b\"]\n"
      "  tags   = { env = \"dev\", team = upper(\"ops\") }\n"
      "  my     = 1\n"
      "}\n"
      "a = local.region\n"
      "b = local.zones\n"
      "c = local.tags\n"
      "d = local.missing\n"
      "e = local.region.x\n"
      "f = local.my-name\n"
      "g = var.region\n";
  struct Case {
    const char* name;
    const char* uri;
    lsp::Position pos;
    const char* value;  // the fenced text; "" for empty contents
  };
  // Scalars and lists render as one `name = value` line, while an object renders as a block with
  // aligned keys and its calls already evaluated, upper("ops") giving "OPS"; stack, values and
  // unknown file kinds answer empty even on the same text.
  const Case cases[] = {
      {"string", kUnitURI, {6, 12}, "```hcl\nregion = \"us-east-1\"\n```"},
      {"right after the word", kUnitURI, {6, 16}, "```hcl\nregion = \"us-east-1\"\n```"},
      {"list on one line", kUnitURI, {7, 12}, "```hcl\nzones = [\"a\", \"b\"]\n```"},
      {"object as a block", kUnitURI, {8, 12},
       "```hcl\ntags = {\n  env  = \"dev\"\n  team = \"OPS\"\n}\n```"},
      {"a local that did not evaluate", kUnitURI, {9, 12}, ""},
      {"three parts", kUnitURI, {10, 12}, ""},
      {"the word stops at a hyphen", kUnitURI, {11, 11}, "```hcl\nmy = 1\n```"},
      {"another root", kUnitURI, {12, 8}, ""},
      {"past the end of the document", kUnitURI, {40, 0}, ""},
      {"stack file", "file:///w/copperwick.stack.hcl", {6, 12}, ""},
      {"values file", "file:///w/copperwick.values.hcl", {6, 12}, ""},
      {"file of no known kind", "file:///w/x.hcl", {6, 12}, ""},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    State state;
    state.OpenDocument(log.get(), c.uri, unit);
    lsp::HoverResponse r = state.Hover(log.get(), 2, c.uri, c.pos);
    EXPECT_EQ(r.result.contents.value, c.value) << c.name;
    // The content kind is empty exactly when the expected value is empty, and markdown otherwise.
    EXPECT_EQ(r.result.contents.kind, *c.value == 0 ? "" : "markdown") << c.name;
    // Every hover, even one that answers empty, lies past the end or targets an unrecognised file
    // kind, logs the cursor exactly once.
    EXPECT_EQ(log.With("Hovering over character").size(), 1u) << c.name;
  }
}

// Hovering a URI that was never opened still yields a well-formed response carrying the request
// id, with empty kind and value rather than a null result.
TEST(HoverTest, DocumentNotHeldAnswersEmptyContents) {
  CapturedLog log;
  State state;
  lsp::Json j = state.Hover(log.get(), 2, kUnitURI, {0, 0});
  EXPECT_EQ(j.dump(), R"({"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"","value":""}}})");
}

// Each UpdateDocument replaces the stored analysis, so the same position {3, 10} on "n" answers
// from the newest text: first 1, then max(2, 5) evaluated to 5.
TEST(HoverTest, FollowsTheLatestChange) {
  CapturedLog log;
  State state;
  state.OpenDocument(log.get(), kUnitURI, "locals {\n  n = 1\n}\nx = local.n\n");
  EXPECT_EQ(state.Hover(log.get(), 1, kUnitURI, {3, 10}).result.contents.value, "```hcl\nn = 1\n```");
  state.UpdateDocument(log.get(), kUnitURI, "locals {\n  n = max(2, 5)\n}\nx = local.n\n");
  EXPECT_EQ(state.Hover(log.get(), 2, kUnitURI, {3, 10}).result.contents.value, "```hcl\nn = 5\n```");
  // A broken local leaves the others evaluated and itself without a value.
  state.UpdateDocument(log.get(), kUnitURI, "locals {\n  n = nope(1)\n  m = 3\n}\nx = local.n + local.m\n");
  // The cursor at {4, 10} is on the n of "local.n"; the call to an unknown function leaves the
  // contents empty instead of failing the request.
  EXPECT_EQ(state.Hover(log.get(), 3, kUnitURI, {4, 10}).result.contents.value, "");
}

}  // namespace
}  // namespace cw::server
