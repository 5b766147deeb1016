// End-to-end transcripts of units that run programs and read the environment, through the built
// server: a failing command as a diagnostic, the server's empty environment map, the command bound
// setting.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

class ProcessTranscript : public testing::Test {
 protected:
  void start(ServerOptions options = {}) {
    root_ =
        fs::temp_directory_path() / ("cw_e2e_proc_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "unit");
    unit_ = (root_ / "unit" / "copperwick.hcl").string();
    uri_ = "file://" + unit_;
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

  // Opens the unit with `text` (also written to disk) and returns the published diagnostics.
  Json open(const std::string& text) {
    std::ofstream(unit_) << text;
    client_.Notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri_}, {"languageId", "hcl"}, {"version", 1}, {"text", text}}}});
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    if (!n) return Json();
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    return (*n)["params"]["diagnostics"];
  }

  std::string hover(int line, int character) {
    int64_t id = client_.Request("textDocument/hover",
                                 {{"textDocument", {{"uri", uri_}}},
                                  {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"].value("value", "") : "";
  }

  static Json error(int line, int from, int to, const std::string& message) {
    return {{"range",
             {{"start", {{"line", line}, {"character", from}}},
              {"end", {{"line", line}, {"character", to}}}}},
            {"severity", 1},
            {"source", "HCL"},
            {"message", message}};
  }

  fs::path root_;
  std::string unit_;
  std::string uri_;
  LspClient client_;
};

TEST_F(ProcessTranscript, FailingCommandAndMissingVariableAreDiagnostics) {
  start();
  const std::string text =
      "locals {\n"
      "  greeting = run_cmd(\"echo\", \"hello\")\n"
      "  broken   = run_cmd(\"sh\", \"-c\", \"echo no luck >&2; exit 1\")\n"
      "  home     = get_env(\"HOME\")\n"
      "  fallback = get_env(\"HOME\", \"none\")\n"
      "}\n"
      "\n"
      "inputs = {\n"
      "  greeting = local.greeting\n"
      "  fallback = local.fallback\n"
      "}\n";
  // The server's process has HOME; the configuration sees an empty environment.
  EXPECT_EQ(
      open(text),
      Json::array(
          {error(2, 13, 21,
                 "Error in function call: Call to function \"run_cmd\" failed: command \"sh -c "
                 "echo no "
                 "luck >&2; exit 1\" exited with status 1: no luck."),
           error(
               3, 13, 21,
               "Error in function call: Call to function \"get_env\" failed: EnvVarNotFoundError: "
               "Required environment variable HOME - not found.")}));
  // The locals that did not fail keep their values.
  EXPECT_EQ(hover(8, 20), "```hcl\ngreeting = \"hello\"\n```");
  EXPECT_EQ(hover(9, 20), "```hcl\nfallback = \"none\"\n```");
}

TEST_F(ProcessTranscript, CommandBoundComesFromTheSetting) {
  ServerOptions options;
  options.env["CW_LS_COMMAND_TIMEOUT"] = "300ms";
  start(options);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(
      open("locals {\n  slow = run_cmd(\"sleep\", \"30\")\n}\n"),
      Json::array({error(
          1, 9, 17,
          "Error in function call: Call to function \"run_cmd\" failed: command \"sleep 30\" ran "
          "longer than 300ms and was killed.")}));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
}

}  // namespace
}  // namespace cw::e2e
