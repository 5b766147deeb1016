// End-to-end transcripts of units with dependency blocks through the built server binary:
// what is published for a cycle between units and for a missing unit, and hover next to
// mocked outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

class DependenciesTranscript : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("cw_e2e_dep_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    unit_ = write("app/copperwick.hcl", "");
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

  std::string write(const std::string& rel, const std::string& text) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  std::string serverLog() const {
    std::ifstream in(root_ / "ls.log");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Opens the unit with `text` and returns the published diagnostics.
  Json open(const std::string& text) {
    client_.Notify("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri_}, {"languageId", "hcl"}, {"version", 1}, {"text", text}}}});
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    if (!n) return Json();
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    return (*n)["params"]["diagnostics"];
  }

  Json hover(int line, int character) {
    int64_t id = client_.Request("textDocument/hover", {{"textDocument", {{"uri", uri_}}},
                                                        {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"] : Json();
  }

  static Json unsupported(int line, int start, int end, const std::string& name) {
    return {{"range", {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}}},
            {"severity", 1},
            {"source", "HCL"},
            {"message", "Unsupported attribute: This object does not have an attribute named \"" + name + "\"."}};
  }

  fs::path root_;
  std::string unit_;
  std::string uri_;
  LspClient client_;
};

// The unit reads an output and a misspelt attribute of each dependency.
const char* const kReader =
    "dependency \"b\" {\n"
    "  config_path = \"../b\"\n"
    "}\n"
    "inputs = {\n"
    "  id   = dependency.b.outputs.id\n"
    "  oops = dependency.b.outptus\n"
    "}\n";

TEST_F(DependenciesTranscript, CycleIsLoggedAndLeavesDependencyUnknown) {
  write("b/copperwick.hcl", "dependency \"c\" {\n  config_path = \"../c\"\n}\n");
  write("c/copperwick.hcl", "dependency \"app\" {\n  config_path = \"../app\"\n}\n");
  // The cycle is not an HCL diagnostic: it is logged, and `dependency` as a whole
  // becomes unknown, so not even the misspelt attribute is reported.
  EXPECT_EQ(open(kReader), Json::array());
  const std::string cycle = "Found a dependency cycle between modules: " + unit_ + " -> " +
                            (root_ / "b/copperwick.hcl").string() + " -> " + (root_ / "c/copperwick.hcl").string() +
                            " -> " + unit_;
  EXPECT_NE(serverLog().find(cycle), std::string::npos) << serverLog();
}

TEST_F(DependenciesTranscript, MissingUnitKeepsItsObjectWithUnknownOutputs) {
  // No unit at ../b: its outputs are unknown, but the dependency object exists, so a
  // misspelt attribute of it is reported in the document.
  EXPECT_EQ(open(kReader), Json::array({unsupported(5, 21, 29, "outptus")}));
  EXPECT_NE(serverLog().find("Setting outputs for dependency b to DynamicVal (output resolution skipped)"),
            std::string::npos);
}

TEST_F(DependenciesTranscript, MockedOutputsAndHoverOverALocal) {
  write("vpc/copperwick.hcl", "inputs = {}\n");
  const std::string text =
      "dependency \"vpc\" {\n"
      "  config_path  = \"../vpc\"\n"
      "  mock_outputs = { id = \"vpc-123\" }\n"
      "}\n"
      "locals {\n"
      "  region = \"eu-west-1\"\n"
      "}\n"
      "inputs = {\n"
      "  vpc_id = dependency.vpc.outputs.id\n"
      "  zone   = dependency.vpc.outputs.zone\n"
      "  region = local.region\n"
      "}\n";
  // The mocks are the outputs: reading one they lack is an error in the document.
  EXPECT_EQ(open(text), Json::array({unsupported(9, 33, 38, "zone")}));
  EXPECT_NE(serverLog().find("that has no outputs, but mock outputs provided and returning those in dependency output."),
            std::string::npos);
  EXPECT_EQ(hover(10, 18).dump(), R"({"kind":"markdown","value":"```hcl\nregion = \"eu-west-1\"\n```"})");
}

TEST_F(DependenciesTranscript, LocalReadingADependencyHasNoValueToShow) {
  write("vpc/copperwick.hcl", "inputs = {}\n");
  const std::string text =
      "dependency \"vpc\" {\n"
      "  config_path  = \"../vpc\"\n"
      "  mock_outputs = { id = \"vpc-123\" }\n"
      "}\n"
      "locals {\n"
      "  vpc_id = dependency.vpc.outputs.id\n"
      "}\n"
      "inputs = { vpc_id = local.vpc_id }\n";
  // Locals are evaluated before the dependency blocks, so no local can read one: the
  // local is reported and has no value, mocks or not.
  const Json notALocal = {
      {"range", {{"start", {{"line", 5}, {"character", 11}}}, {"end", {{"line", 5}, {"character", 36}}}}},
      {"severity", 1},
      {"source", "HCL"},
      {"message",
       "Can't evaluate expression: You can only reference to other local variables here, but it looks like you're "
       "referencing something else (\"dependency\" is not defined)"}};
  EXPECT_EQ(open(text), Json::array({notALocal}));
  EXPECT_EQ(hover(7, 28).dump(), R"({"kind":"","value":""})");
}

}  // namespace
}  // namespace cw::e2e
