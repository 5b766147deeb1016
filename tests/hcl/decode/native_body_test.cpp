// Native bodies read against schemas: what the oracle cannot show (the rest of
// a partial read read again, attributes only after a partial read, lifetimes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl {
namespace {

BodyPtr parse(std::string_view src) {
  syntax::File f = syntax::ParseConfig(src, "t.hcl");
  EXPECT_TRUE(f.diags.empty()) << f.diags[0].summary;
  return NativeBody(f);
}

std::vector<std::string> names(const Attributes& attrs) {
  std::vector<std::string> out;
  for (const Attribute& a : attrs) out.emplace_back(a.name);
  return out;
}

std::vector<std::string> blockTypes(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const Block& b : blocks) {
    std::string s(b.type);
    for (std::string_view l : b.labels) s += ":" + std::string(l);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> summaries(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diags) out.push_back(d.summary + ": " + d.detail);
  return out;
}

BodySchema schema(std::vector<AttributeSchema> attrs, std::vector<BlockHeaderSchema> blocks = {}) {
  return BodySchema{std::move(attrs), std::move(blocks)};
}

const char* kSource =
    "b = 2\n"
    "a = 1\n"
    "inc \"x\" {\n  path = 1\n}\n"
    "loc {\n  l = 3\n}\n"
    "c = 3\n"
    "inc \"y\" {}\n";

TEST(NativeBody, PartialContentTakesNamedItemsInSourceOrderAndLeavesTheRest) {
  BodyPtr body = parse(kSource);
  PartialContentResult first =
      body->PartialContent(schema({{"a", false}, {"b", false}}, {{"inc", {"name"}}}));
  EXPECT_TRUE(first.diags.empty());
  EXPECT_EQ(names(first.content.attributes), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(blockTypes(first.content.blocks), (std::vector<std::string>{"inc:x", "inc:y"}));

  // The rest no longer has a, b or the inc blocks: a full read with another
  // schema sees only c and loc.
  ContentResult rest = first.remain->Content(schema({{"c", true}}, {{"loc", {}}}));
  EXPECT_TRUE(rest.diags.empty()) << summaries(rest.diags)[0];
  EXPECT_EQ(names(rest.content.attributes), (std::vector<std::string>{"c"}));
  EXPECT_EQ(blockTypes(rest.content.blocks), (std::vector<std::string>{"loc"}));

  // The original body is unchanged by the partial read.
  ContentResult again = body->Content(schema({}));
  EXPECT_EQ(again.diags.size(), 6u);
}

TEST(NativeBody, ItemsTakenByAnEarlierReadAreMissingOrUnsupportedLater) {
  BodyPtr body = parse(kSource);
  BodyPtr rest = body->PartialContent(schema({{"a", false}}, {{"loc", {}}})).remain;
  // A required attribute that the first read took is missing from the rest;
  // a hidden block type is neither content nor unsupported.
  ContentResult r = rest->Content(schema({{"a", true}, {"b", false}, {"c", false}}, {{"inc", {"n"}}}));
  EXPECT_EQ(summaries(r.diags),
            (std::vector<std::string>{
                "Missing required argument: The argument \"a\" is required, but no definition was found."}));
  EXPECT_EQ(names(r.content.attributes), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(blockTypes(r.content.blocks), (std::vector<std::string>{"inc:x", "inc:y"}));

  // Hiding accumulates over chained partial reads.
  BodyPtr rest2 = rest->PartialContent(schema({{"b", false}}, {{"inc", {"n"}}})).remain;
  ContentResult r2 = rest2->Content(schema({{"c", false}}));
  EXPECT_TRUE(r2.diags.empty());
  EXPECT_EQ(names(r2.content.attributes), (std::vector<std::string>{"c"}));
}

TEST(NativeBody, BlocksWithWrongLabelsAreHiddenFromTheRestButNotContent) {
  BodyPtr body = parse("inc {}\ninc \"a\" \"b\" {}\ninc \"ok\" {}\n");
  PartialContentResult r = body->PartialContent(schema({}, {{"inc", {"name"}}}));
  EXPECT_EQ(summaries(r.diags),
            (std::vector<std::string>{"Missing name for inc: All inc blocks must have 1 labels (name).",
                                      "Extraneous label for inc: Only 1 labels (name) are expected for inc blocks."}));
  EXPECT_EQ(blockTypes(r.content.blocks), (std::vector<std::string>{"inc:ok"}));
  EXPECT_TRUE(r.remain->Content(schema({})).diags.empty());
}

TEST(NativeBody, JustAttributesSkipsTakenAttributesButStillRejectsBlocks) {
  BodyPtr body = parse(kSource);
  AttributesResult all = body->JustAttributes();
  EXPECT_EQ(names(all.attributes), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(summaries(all.diags),
            (std::vector<std::string>{"Unexpected \"inc\" block: Blocks are not allowed here."}));

  // The reference reports the first block even when a partial read hid it.
  BodyPtr rest = body->PartialContent(schema({{"a", false}}, {{"inc", {"n"}}, {"loc", {}}})).remain;
  AttributesResult r = rest->JustAttributes();
  EXPECT_EQ(names(r.attributes), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(summaries(r.diags),
            (std::vector<std::string>{"Unexpected \"inc\" block: Blocks are not allowed here."}));
}

TEST(NativeBody, ContentOutlivesTheFileAndBodiesOfBlocksAreReadable) {
  ContentResult r;
  {
    syntax::File f = syntax::ParseConfig(kSource, "t.hcl");
    r = NativeBody(f)->Content(BodySchema{{{"a", false}}, {{"inc", {"name"}}, {"loc", {}}}});
  }
  // The file is gone; names, labels, expressions and block bodies still are.
  ASSERT_EQ(r.content.attributes.size(), 1u);
  EXPECT_EQ(r.content.attributes.items[0].name, "a");
  EXPECT_EQ(r.content.attributes.items[0].expr.Value(nullptr).value.AsNumber().ToString(), "1");
  ASSERT_EQ(r.content.blocks.size(), 3u);
  const Block& inc = r.content.blocks[0];
  EXPECT_EQ(inc.labels[0], "x");
  ContentResult inner = inc.body->Content(schema({{"path", true}}));
  EXPECT_TRUE(inner.diags.empty());
  EXPECT_EQ(names(inner.content.attributes), (std::vector<std::string>{"path"}));
  ASSERT_NE(inc.body->AsNative(), nullptr);
  // A block body's missing items point at its opening brace.
  EXPECT_EQ(inc.body->MissingItemRange().start.byte, 20);
  EXPECT_EQ(inc.body->MissingItemRange().end.byte, 20);
}

}  // namespace
}  // namespace cw::hcl
