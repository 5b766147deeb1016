// Parsing contexts: defaults, clones, narrowing and the parse-depth limit.
#include "config/parsing_context.h"

#include "config/config_file.h"

#include <gtest/gtest.h>

namespace cw::config {
namespace {

// Checks ParsingContext construction and derivation with a logger that discards output: default
// options and fields, option callbacks, what Clone copies or shares, the parse-depth guard,
// config-path narrowing with its logger prefix, diagnostics suppression, section labels and how
// the default parser reads a bare include.
cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

// A strict control that always fails; with it added through an option callback the context ends
// with two parser options instead of three.
struct Enforced : StrictControl {
  std::string Name() const override { return "bare-include"; }
  Error Evaluate(const cwlog::Logger&, bool) const override { return Error::New("enforced"); }
};

TEST(ParsingContext, DefaultParserOptions) {
  auto plain = NewParsingContext(quietLogger());
  EXPECT_EQ(plain->ParserOptions.size(), 3u);
  EXPECT_TRUE(plain->FilesRead);
  EXPECT_TRUE(plain->TerraformCliArgs && plain->TerraformCliArgs->Command.empty());
  auto strict = NewParsingContext(quietLogger(), {[](ParsingContext& c) {
                                    c.StrictControls.push_back(std::make_shared<Enforced>());
                                  }});
  EXPECT_EQ(strict->ParserOptions.size(), 2u);
}

// Env and SourceMap are copied into the clone, while FilesRead is a shared pointer, so the path
// pushed through the clone is the one entry the base sees.
TEST(ParsingContext, ClonesCopyMapsAndShareLists) {
  auto base = NewParsingContext(quietLogger());
  base->Env["A"] = "1";
  auto clone = base->Clone();
  clone->Env["A"] = "2";
  clone->SourceMap["x"] = "y";
  clone->FilesRead->push_back("/u/root.hcl");
  EXPECT_EQ(base->Env["A"], "1");
  EXPECT_TRUE(base->SourceMap.empty());
  EXPECT_EQ(base->FilesRead->size(), 1u);
}

// Depth 1000 may still step to 1001, but stepping from 1001 fails and reports 1001, so the check
// rejects a current depth above the 1000 limit.
TEST(ParsingContext, DepthLimit) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->ParseDepth = 1000;
  auto [deeper, err] = ctx->WithIncrementedDepth();
  ASSERT_TRUE(deeper);
  EXPECT_FALSE(err);
  EXPECT_EQ(deeper->ParseDepth, 1001);
  auto [none, depthErr] = deeper->WithIncrementedDepth();
  EXPECT_FALSE(none);
  EXPECT_EQ(depthErr.Message(),
            "maximum parse depth of 1000 exceeded (current depth: 1001). This usually indicates circular includes or "
            "extremely deep config nesting.");
}

// A relative path is joined to WorkingDir; the logger gets a "prefix" field only when the resolved
// directory differs from the current one.
TEST(ParsingContext, WithConfigPathAddsThePrefixOnlyForAnotherDirectory) {
  auto ctx = NewParsingContext(quietLogger());
  ctx->WorkingDir = "/units/app";
  auto [sameLogger, same, e1] = ctx->WithConfigPath(quietLogger(), "copperwick.hcl");
  EXPECT_EQ(same->CopperwickConfigPath, "/units/app/copperwick.hcl");
  EXPECT_EQ(sameLogger.fields().count("prefix"), 0u);
  auto [otherLogger, other, e2] = ctx->WithDependencyConfigPath(quietLogger(), "../vpc/copperwick.hcl");
  EXPECT_EQ(other->WorkingDir, "/units/vpc");
  EXPECT_EQ(other->OriginalCopperwickConfigPath, "/units/vpc/copperwick.hcl");
  EXPECT_EQ(std::get<std::string>(otherLogger.fields().at("prefix")), "/units/vpc");
  EXPECT_FALSE(e1 || e2);
}

// The extra option goes on the returned context; the original keeps its three.
TEST(ParsingContext, DiagnosticsSuppressedAddsOneOptionToTheCloneOnly) {
  auto ctx = NewParsingContext(quietLogger());
  auto quiet = ctx->WithDiagnosticsSuppressed(quietLogger());
  EXPECT_EQ(ctx->ParserOptions.size(), 3u);
  EXPECT_EQ(quiet->ParserOptions.size(), 4u);
}

TEST(ParsingContext, SectionLabels) {
  EXPECT_EQ(PartialDecodeSectionLabel(PartialDecodeSectionType::TerraformSource), "terraform_source");
  EXPECT_EQ(PartialDecodeSectionLabel(PartialDecodeSectionType::ErrorsBlock), "errors");
  // A code with no label falls back to "unknown" instead of failing.
  EXPECT_EQ(PartialDecodeSectionLabel(static_cast<PartialDecodeSectionType>(11)), "unknown");
}

// An include block without a label decodes with Name set to "".
TEST(ParsingContext, BareIncludeGetsTheEmptyLabelBeforeDecoding) {
  auto ctx = NewParsingContext(quietLogger());
  auto parser = hclparse::NewParser(ctx->ParserOptions);
  auto [file, err] = parser->ParseFromString("include {\n  path = \"../root.hcl\"\n}\n", "/u/copperwick.hcl");
  ASSERT_FALSE(err);
  copperwickIncludeMultiple includes;
  EXPECT_FALSE(file->Decode(includes, nullptr));
  ASSERT_EQ(includes.Include.size(), 1u);
  EXPECT_EQ(includes.Include[0].Name, "");
  EXPECT_EQ(includes.Include[0].Path, "../root.hcl");
}

}  // namespace
}  // namespace cw::config
