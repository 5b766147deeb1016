// Scaffold of the end-to-end transcripts: a scratch tree named after the running test, the
// built server started with a debug log inside that tree, and the few messages a transcript
// exchanges (open or change a document and read what is published, hover, stop the server).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "lsp_client.h"

namespace cw::e2e {

class Transcript : public testing::Test {
 protected:
  // When the server starts: before each test, or when the test calls startServer() itself
  // (to give it its own environment).
  enum class Start { InSetUp, ByTest };

  // The scratch tree is <temp>/<treePrefix>_<pid>_<test name>.
  explicit Transcript(std::string treePrefix, Start start = Start::InSetUp)
      : treePrefix_(std::move(treePrefix)), start_(start) {}

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            (treePrefix_ + "_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    if (start_ == Start::InSetUp) {
      ASSERT_TRUE(startServer());
    }
  }

  // A server still running must end cleanly at the end of its input; the tree goes.
  void TearDown() override {
    client_.CloseStdin();
    if (client_.Running()) {
      EXPECT_EQ(client_.Wait(), 0);
    }
    std::filesystem::remove_all(root_);
  }

  // Starts the server with its debug log at <root>/ls.log, on top of `options`.
  bool startServer(ServerOptions options = {}) {
    options.env["CW_LS_LOG"] = (root_ / "ls.log").string();
    options.env["CW_LS_LOG_LEVEL"] = "debug";
    return client_.Start(options);
  }

  // Ends the server's input and expects it to exit cleanly.
  void stopServer() {
    client_.CloseStdin();
    EXPECT_EQ(client_.Wait(), 0);
  }

  // The initialize handshake, for transcripts that behave as an editor does.
  void initialize() {
    ASSERT_TRUE(
        client_.AwaitResponse(client_.Request("initialize", {{"capabilities", Json::object()}})));
    client_.Notify("initialized", Json::object());
  }

  // Writes `text` to `rel` under the tree (parents made as needed); returns its path.
  std::string write(const std::string& rel, const std::string& text) {
    const std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  static std::string uriOf(const std::string& path) { return "file://" + path; }

  // Everything the server has logged so far.
  std::string serverLog() const {
    std::ifstream in(root_ / "ls.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Opens `uri` with `text` (version 1) or sends it as a full change (later versions), and
  // returns the diagnostics published for it next; null when nothing was published.
  Json publish(const std::string& uri, const std::string& text, int version) {
    Json doc = {{"uri", uri}, {"version", version}};
    if (version == 1) {
      doc["languageId"] = "hcl";
      doc["text"] = text;
      client_.Notify("textDocument/didOpen", {{"textDocument", doc}});
    } else {
      client_.Notify("textDocument/didChange",
                     {{"textDocument", doc}, {"contentChanges", Json::array({{{"text", text}}})}});
    }
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    if (!n) return Json();
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*n)["params"]["uri"], uri);
    return (*n)["params"]["diagnostics"];
  }

  // The contents of the hover at a position of `uri`; null when no answer came.
  Json hover(const std::string& uri, int line, int character) {
    int64_t id = client_.Request("textDocument/hover",
                                 {{"textDocument", {{"uri", uri}}},
                                  {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"] : Json();
  }

  // Only the text of that hover; empty when there is none.
  std::string hoverText(const std::string& uri, int line, int character) {
    const Json contents = hover(uri, line, character);
    return contents.is_object() ? contents.value("value", "") : "";
  }

  // An error diagnostic on one line, as the server publishes it.
  static Json errorAt(int line, int from, int to, const std::string& message) {
    return {{"range",
             {{"start", {{"line", line}, {"character", from}}},
              {"end", {{"line", line}, {"character", to}}}}},
            {"severity", 1},
            {"source", "HCL"},
            {"message", message}};
  }

  std::filesystem::path root_;
  LspClient client_;

 private:
  std::string treePrefix_;
  Start start_;
};

}  // namespace cw::e2e
