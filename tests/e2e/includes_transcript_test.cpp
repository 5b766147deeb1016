// End-to-end transcripts of a unit that includes a root file, through the built server binary: the root's locals seen through `include` on hover, the child's locals kept by every merge strategy, and diagnostics of the included file kept out of the child's list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lsp_client.h"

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

class IncludesTranscript : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("cw_e2e_inc_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "live" / "app");
    unit_ = (root_ / "live" / "app" / "copperwick.hcl").string();
    uri_ = "file://" + unit_;
    ServerOptions options;
    options.env["CW_LS_LOG"] = (root_ / "ls.log").string();
    options.env["CW_LS_LOG_LEVEL"] = "debug";
    ASSERT_TRUE(client_.Start(options));
  }
  void TearDown() override {
    client_.CloseStdin();
    if (client_.Running()) {
      EXPECT_EQ(client_.Wait(), 0);
    }
    fs::remove_all(root_);
  }

  void writeRoot(const std::string& text) { std::ofstream(root_ / "root.hcl") << text; }

  // Sends the text (open for version 1, else a full change) and returns the published diagnostics.
  Json publish(const std::string& text, int version) {
    Json doc = {{"uri", uri_}, {"version", version}};
    Json params;
    if (version == 1) {
      doc["languageId"] = "hcl";
      doc["text"] = text;
      params = {{"textDocument", doc}};
      client_.Notify("textDocument/didOpen", params);
    } else {
      params = {{"textDocument", doc}, {"contentChanges", Json::array({{{"text", text}}})}};
      client_.Notify("textDocument/didChange", params);
    }
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    if (!n) return Json();
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    return (*n)["params"]["diagnostics"];
  }

  std::string hover(int line, int character) {
    int64_t id = client_.Request("textDocument/hover", {{"textDocument", {{"uri", uri_}}},
                                                        {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"]["value"].get<std::string>() : std::string();
  }

  fs::path root_;
  std::string unit_;
  std::string uri_;
  LspClient client_;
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
    EXPECT_EQ(publish(child(strategy), version++), Json::array());
    EXPECT_EQ(hover(13, 17), fence("region = \"eu-west-1\""));
    EXPECT_EQ(hover(14, 17), fence("env = \"child\""));
    EXPECT_EQ(hover(15, 17), fence("seen = \"root\""));
  }
}

TEST_F(IncludesTranscript, RootChangesReachTheChildOnItsNextChange) {
  writeRoot(kRoot);
  EXPECT_EQ(publish(child("shallow"), 1), Json::array());
  EXPECT_EQ(hover(15, 17), fence("seen = \"root\""));
  std::string edited = kRoot;
  edited.replace(edited.find("\"root\""), 6, "\"edited\"");
  writeRoot(edited);
  EXPECT_EQ(publish(child("shallow"), 2), Json::array());
  EXPECT_EQ(hover(15, 17), fence("seen = \"edited\""));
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
  const Json own = {
      {"range", {{"start", {{"line", 8}, {"character", 11}}}, {"end", {{"line", 8}, {"character", 16}}}}},
      {"severity", 1},
      {"source", "HCL"},
      {"message", "Call to unknown function: There is no function named \"nope2\"."}};
  EXPECT_EQ(publish(text, 1), Json::array({own}));
  EXPECT_EQ(hover(12, 17), fence("region = \"eu\""));
}

}  // namespace
}  // namespace cw::e2e
