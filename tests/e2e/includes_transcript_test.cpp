// End-to-end transcripts of a unit that includes a root file, through the built server binary: the root's locals seen through `include` on hover, the child's locals kept by every merge strategy, and diagnostics of the included file kept out of the child's list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kRoot =
    "locals {\n"
    "  env    = \"root\"\n"
    "  region = \"eu-west-1\"\n"
    "}\n"
    "inputs = {\n"
    "  from_root = true\n"
    "}\n";

// The child with `strategy` as its include's merge strategy.
std::string child(const std::string& strategy) {
  return "include \"root\" {\n"
         "  path           = \"../../root.hcl\"\n"
         "  expose         = true\n"
         "  merge_strategy = \"" + strategy + "\"\n"
         "}\n"
         "\n"
         "locals {\n"
         "  region = include.root.locals.region\n"
         "  env    = \"child\"\n"
         "  seen   = include.root.locals.env\n"
         "}\n"
         "\n"
         "inputs = {\n"
         "  region = local.region\n"
         "  env    = local.env\n"
         "  seen   = local.seen\n"
         "}\n";
}

class IncludesTranscript : public Transcript {
 protected:
  IncludesTranscript() : Transcript("cw_e2e_inc") {}
  void SetUp() override {
    Transcript::SetUp();
    // The child lives only in the editor; its directory places it below the root.
    fs::create_directories(root_ / "live" / "app");
    uri_ = uriOf((root_ / "live" / "app" / "copperwick.hcl").string());
  }

  void writeRoot(const std::string& text) { write("root.hcl", text); }

  std::string uri_;
};

std::string fence(const std::string& line) { return "```hcl\n" + line + "\n```"; }

TEST_F(IncludesTranscript, ExposedRootLocalsOnHoverUnderEveryStrategy) {
  writeRoot(kRoot);
  // The merged configuration keeps the child's locals whatever the strategy,
  // also when the merge fails and the child comes back unmerged.
  const char* strategies[] = {"shallow", "deep", "no_merge", "deep_map_only", "bogus"};
  int version = 1;
  for (const char* strategy : strategies) {
    SCOPED_TRACE(strategy);
    EXPECT_EQ(publish(uri_, child(strategy), version++), Json::array());
    EXPECT_EQ(hoverText(uri_, 13, 17), fence("region = \"eu-west-1\""));
    EXPECT_EQ(hoverText(uri_, 14, 17), fence("env = \"child\""));
    EXPECT_EQ(hoverText(uri_, 15, 17), fence("seen = \"root\""));
  }
}

TEST_F(IncludesTranscript, RootChangesReachTheChildOnItsNextChange) {
  writeRoot(kRoot);
  EXPECT_EQ(publish(uri_, child("shallow"), 1), Json::array());
  EXPECT_EQ(hoverText(uri_, 15, 17), fence("seen = \"root\""));
  std::string edited = kRoot;
  edited.replace(edited.find("\"root\""), 6, "\"edited\"");
  writeRoot(edited);
  EXPECT_EQ(publish(uri_, child("shallow"), 2), Json::array());
  EXPECT_EQ(hoverText(uri_, 15, 17), fence("seen = \"edited\""));
}

TEST_F(IncludesTranscript, DiagnosticsOfTheIncludedFileAreNotPublished) {
  writeRoot(
      "locals {\n"
      "  env    = \"root\"\n"
      "  region = \"eu-west-1\"\n"
      "  broken = nope(1)\n"
      "}\n");
  // The root is not exposed here, so its failure only stops the merge; the
  // child's own broken call is the one diagnostic that reaches the editor.
  std::string text = child("shallow");
  text.replace(text.find("  expose         = true\n"), 24, "");
  text.replace(text.find("include.root.locals.region"), 26, "\"eu\"");
  text.replace(text.find("include.root.locals.env"), 23, "nope2(1)");
  const Json own = errorAt(8, 11, 16, "Call to unknown function: There is no function named \"nope2\".");
  EXPECT_EQ(publish(uri_, text, 1), Json::array({own}));
  EXPECT_EQ(hoverText(uri_, 12, 17), fence("region = \"eu\""));
}

}  // namespace
}  // namespace cw::e2e
