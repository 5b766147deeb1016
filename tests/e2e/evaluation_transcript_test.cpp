// End-to-end transcripts of evaluated unit files through the built server binary: the
// published diagnostics of a broken call, hover over a local, and both after changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

// A unit with locals, function calls and a call of a function that does not exist.
const char* const kBroken =
    "locals {\n"
    "  env    = \"dev\"\n"
    "  region = upper(\"eu-west-1\")\n"
    "  name   = format(\"%s-%s\", local.env, lower(local.region))\n"
    "  size   = nope(3)\n"
    "}\n"
    "\n"
    "inputs = {\n"
    "  name = local.name\n"
    "  size = local.size\n"
    "}\n";

class EvaluationTranscript : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("cw_e2e_eval_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "live" / "app");
    unit_ = (root_ / "live" / "app" / "copperwick.hcl").string();
    std::ofstream(unit_) << kBroken;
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

  // Sends the text (open or full change) and returns the published diagnostics.
  Json publish(const char* method, const std::string& text, int version) {
    Json doc = {{"uri", uri_}, {"version", version}};
    Json params;
    if (std::string(method) == "textDocument/didOpen") {
      doc["languageId"] = "hcl";
      doc["text"] = text;
      params = {{"textDocument", doc}};
    } else {
      params = {{"textDocument", doc}, {"contentChanges", Json::array({{{"text", text}}})}};
    }
    client_.Notify(method, params);
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    if (!n) return Json();
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*n)["params"]["uri"], uri_);
    return (*n)["params"]["diagnostics"];
  }

  Json hover(int line, int character) {
    int64_t id = client_.Request("textDocument/hover",
                                 {{"textDocument", {{"uri", uri_}}},
                                  {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"] : Json();
  }

  fs::path root_;
  std::string unit_;
  std::string uri_;
  LspClient client_;
};

TEST_F(EvaluationTranscript, BrokenCallHoverAndTheirChanges) {
  // Only the broken call is published, and once, although the locals are evaluated twice
  // (for the role options and for the whole file); the uses of the locals it kept from
  // evaluating are not.
  const Json call = {
      {"range", {{"start", {{"line", 4}, {"character", 11}}}, {"end", {{"line", 4}, {"character", 15}}}}},
      {"severity", 1},
      {"source", "HCL"},
      {"message", "Call to unknown function: There is no function named \"nope\". Did you mean \"one\"?"}};
  EXPECT_EQ(publish("textDocument/didOpen", kBroken, 1), Json::array({call}));

  // The failed pass stops the locals: those of the first pass keep their values, the
  // others have none to show.
  EXPECT_EQ(hover(3, 34).dump(), R"({"kind":"markdown","value":"```hcl\nenv = \"dev\"\n```"})");
  EXPECT_EQ(hover(8, 15).dump(), R"({"kind":"","value":""})");
  EXPECT_EQ(hover(9, 15).dump(), R"({"kind":"","value":""})");

  std::string fixed = kBroken;
  fixed.replace(fixed.find("nope(3)"), 7, "max(3, 4)");
  EXPECT_EQ(publish("textDocument/didChange", fixed, 2), Json::array());
  EXPECT_EQ(hover(8, 15).dump(),
            R"({"kind":"markdown","value":"```hcl\nname = \"dev-eu-west-1\"\n```"})");
  EXPECT_EQ(hover(9, 15).dump(), R"({"kind":"markdown","value":"```hcl\nsize = 4\n```"})");

  std::string renamed = fixed;
  renamed.replace(renamed.find("\"dev\""), 5, "\"prod\"");
  EXPECT_EQ(publish("textDocument/didChange", renamed, 3), Json::array());
  EXPECT_EQ(hover(8, 15).dump(),
            R"({"kind":"markdown","value":"```hcl\nname = \"prod-eu-west-1\"\n```"})");
}

TEST_F(EvaluationTranscript, LibraryLinesGoToTheServersLogInTheirOwnLayout) {
  publish("textDocument/didOpen", kBroken, 1);
  client_.CloseStdin();
  ASSERT_EQ(client_.Wait(), 0);
  std::ifstream in(root_ / "ls.log");
  std::vector<std::string> library;
  bool evaluationError = false;
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    const std::string msg = j.value("msg", "");
    // The library names its levels in lower case; the server in upper case.
    if (j.value("level", "") == "debug") library.push_back(msg);
    if (msg == "Error parsing Copperwick config") {
      EXPECT_EQ(j.value("level", ""), "ERROR");
      EXPECT_NE(j.value("error", "").find("nope"), std::string::npos) << line;
      evaluationError = true;
    }
  }
  EXPECT_TRUE(evaluationError);
  EXPECT_NE(std::find(library.begin(), library.end(), "Evaluated 2 locals (remaining 1): env, region"),
            library.end())
      << testing::PrintToString(library);
}

}  // namespace
}  // namespace cw::e2e
