// Hover: the cursor analysis, and the empty answer while documents carry no
// evaluated configuration.
#include "server/cw/hover.h"

#include <gtest/gtest.h>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

TEST(HoverTargetTest, WordAndContext) {
  struct Case {
    const char* name;
    const char* fixture;
    const char* word;
    const char* context;
    const char* logged;
  };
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
    if (c.logged != nullptr) {
      EXPECT_EQ(log.With(c.logged).size(), 1u) << c.name;
    }
  }
}

TEST(HoverTest, AnswersEmptyContentsForEveryKind) {
  for (const char* uri : {kUnitURI, "file:///w/copperwick.stack.hcl", "file:///w/x.hcl"}) {
    CapturedLog log;
    State state;
    state.OpenDocument(log.get(), uri, "locals {\n  a = 1\n}\nb = local.a\n");
    lsp::Json j = state.Hover(log.get(), 2, uri, {3, 11});
    EXPECT_EQ(j.dump(), R"({"id":2,"jsonrpc":"2.0","result":{"contents":{"kind":"","value":""}}})");
    EXPECT_EQ(log.With("Hovering over character").size(), 1u);
  }
}

}  // namespace
}  // namespace cw::server
