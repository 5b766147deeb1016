// JSON bodies: what partial reads leave for the next read, and attribute-only reads of the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/json/parser.h"

namespace cw::hcl::json {
namespace {

// Names in the order the attributes were returned, for comparison with one vector.
std::vector<std::string> names(const Attributes& attrs) {
  std::vector<std::string> out;
  for (const Attribute& a : attrs) out.emplace_back(a.name);
  return out;
}

// Each diagnostic as "summary: detail", so expected failures read as whole sentences.
std::vector<std::string> summaries(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diags) out.push_back(d.summary + ": " + d.detail);
  return out;
}

// The unit has two properties read as blocks (include, locals) and two plain ones. The "//"
// property is named by no schema below, yet no read reports it.
constexpr std::string_view kUnit = R"({
  "//": "unit",
  "include": {"root": {"path": "../root.json"}},
  "locals": {"env": "prod"},
  "inputs": {"name": "web"},
  "source": "git::x"
})";

TEST(JsonBody, PartialReadLeavesTheRestForTheNextSchema) {
  File file = ParseFile(kUnit, "unit.json");
  ASSERT_TRUE(file.diags.empty());
  // The include block type takes one label, so `{"root": {...}}` gives one block labelled "root".
  // Locals takes none.
  BodySchema first{{}, {{"include", {"name"}}, {"locals", {}}}};
  PartialContentResult p = file.body->PartialContent(first);
  EXPECT_TRUE(p.diags.empty());
  ASSERT_EQ(p.content.blocks.size(), 2u);
  EXPECT_EQ(p.content.blocks[0].labels, std::vector<std::string_view>{"root"});

  // The rest no longer has include or locals: reading them again finds
  // nothing, and anything else not named is extraneous.
  BodySchema second{{{"inputs", false}, {"source", true}}, {{"locals", {}}}};
  // The second schema names locals again. The first read took it, so no block is found and nothing
  // is reported missing.
  ContentResult rest = p.remain->Content(second);
  EXPECT_EQ(names(rest.content.attributes), (std::vector<std::string>{"inputs", "source"}));
  EXPECT_TRUE(rest.content.blocks.empty());
  EXPECT_TRUE(rest.diags.empty()) << summaries(rest.diags)[0];

  // A rest of a rest hides what both reads took.
  PartialContentResult p2 = p.remain->PartialContent(BodySchema{{{"source", false}}, {}});
  AttributesResult attrs = p2.remain->JustAttributes();
  EXPECT_EQ(names(attrs.attributes), (std::vector<std::string>{"inputs"}));
  EXPECT_TRUE(attrs.diags.empty());
}

TEST(JsonBody, ArgumentTakenByAnEarlierReadIsMissingFromTheRest) {
  File file = ParseFile(kUnit, "unit.json");
  PartialContentResult p = file.body->PartialContent(BodySchema{{{"source", true}}, {}});
  EXPECT_TRUE(p.diags.empty());
  // Only source was taken, so include and locals are still in the rest and cause no extraneous
  // report. The required source is gone, which gives exactly one diagnostic.
  ContentResult again = p.remain->Content(
      BodySchema{{{"source", true}, {"inputs", false}}, {{"include", {"name"}}, {"locals", {}}}});
  EXPECT_EQ(summaries(again.diags),
            std::vector<std::string>{
                "Missing required argument: The argument \"source\" is required, but no definition was found."});
}

TEST(JsonBody, ContentOfTheRestStillReportsUnknownProperties) {
  File file = ParseFile(R"({"a": 1, "b": 2, "c": 3})", "x.json");
  PartialContentResult p = file.body->PartialContent(BodySchema{{{"a", false}}, {}});
  ContentResult rest = p.remain->Content(BodySchema{{{"b", false}}, {}});
  ASSERT_EQ(rest.diags.size(), 1u);
  EXPECT_EQ(rest.diags[0].summary, "Extraneous JSON object property");
  // In `{"a": 1, "b": 2, "c": 3}` byte 17 is the opening quote of "c". The property neither read
  // named is reported at its key.
  EXPECT_EQ(rest.diags[0].subject->start.byte, 17);
}

TEST(JsonBody, BlockBodiesKeepTheFileAlive) {
  BodyPtr inner;
  {
    File file = ParseFile(R"({"dependency": {"vpc": {"config_path": "../vpc"}}})", "x.json");
    ContentResult c = file.body->Content(BodySchema{{}, {{"dependency", {"name"}}}});
    ASSERT_EQ(c.content.blocks.size(), 1u);
    // The block's body is kept past the end of the scope that holds the File.
    inner = c.content.blocks[0].body;
  }
  // Reading the body after the File is gone shows that the body holds on to the parsed data it
  // needs.
  AttributesResult attrs = inner->JustAttributes();
  ASSERT_EQ(attrs.attributes.size(), 1u);
  EXPECT_EQ(attrs.attributes.items[0].name, "config_path");
  EXPECT_EQ(attrs.attributes.items[0].expr.Value(nullptr).value.AsString(), "../vpc");
}

}  // namespace
}  // namespace cw::hcl::json
