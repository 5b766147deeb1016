// End-to-end transcripts of stack files and the values units read, through the built server
// binary: exactly the diagnostics a stack file publishes as it changes, and hover over locals
// fed by a values file or a feature flag's default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

// A stack with locals, two units and a nested stack.
const char* const kStack =
    "locals {\n"
    "  env = \"dev\"\n"
    "}\n"
    "\n"
    "unit \"vpc\" {\n"
    "  source = \"../units/vpc\"\n"
    "  path   = \"vpc\"\n"
    "}\n"
    "\n"
    "unit \"app\" {\n"
    "  source = \"../units/app\"\n"
    "  path   = \"app-${local.env}\"\n"
    "}\n"
    "\n"
    "stack \"services\" {\n"
    "  source = \"../stacks/services\"\n"
    "  path   = \"services\"\n"
    "  values = { env = local.env }\n"
    "}\n";

class StacksTranscript : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("cw_e2e_stacks_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    ServerOptions options;
    options.env["CW_LS_LOG"] = (root_ / "ls.log").string();
    options.env["CW_LS_LOG_LEVEL"] = "debug";
    fs::create_directories(root_);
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
    std::ofstream(p, std::ios::binary) << text;
    return "file://" + p.string();
  }

  // Sends the text (open, or a full change when version > 1) and returns the published
  // diagnostics.
  Json publish(const std::string& uri, const std::string& text, int version) {
    Json doc = {{"uri", uri}, {"version", version}};
    Json params;
    std::string method = "textDocument/didChange";
    if (version == 1) {
      method = "textDocument/didOpen";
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
    EXPECT_EQ((*n)["params"]["uri"], uri);
    return (*n)["params"]["diagnostics"];
  }

  std::string hover(const std::string& uri, int line, int character) {
    int64_t id = client_.Request("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                        {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"]["value"].get<std::string>() : "<no answer>";
  }

  // The server's log records with this message, once the server has ended.
  std::vector<Json> logged(const std::string& msg) {
    client_.CloseStdin();
    EXPECT_EQ(client_.Wait(), 0);
    std::ifstream in(root_ / "ls.log");
    std::vector<Json> out;
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_discarded() && j.value("msg", "") == msg) out.push_back(j);
    }
    return out;
  }

  fs::path root_;
  LspClient client_;
};

Json diagnostic(int line, int from, int to, const std::string& message) {
  return {{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
          {"severity", 1},
          {"source", "HCL"},
          {"message", message}};
}

TEST_F(StacksTranscript, StackFilePublishesExactlyItsDiagnostics) {
  // A broken values file beside the stack is not read: the server passes a stack no values.
  write("live/copperwick.values.hcl", "env = \n");
  const std::string uri = write("live/copperwick.stack.hcl", kStack);
  EXPECT_EQ(publish(uri, kStack, 1), Json::array());

  // Duplicate names and blank fields fail the checks, which are logged, not published.
  std::string duplicate = kStack;
  duplicate.replace(duplicate.find("unit \"vpc\""), 10, "unit \"app\"");
  EXPECT_EQ(publish(uri, duplicate, 2), Json::array());
  std::string blank = kStack;
  blank.replace(blank.find("\"../units/vpc\""), 14, "\"  \"");
  EXPECT_EQ(publish(uri, blank, 3), Json::array());

  // A missing field and an unexpected one are HCL problems of the file itself.
  std::string missing = kStack;
  missing.erase(missing.find("  path   = \"vpc\"\n"), 17);
  missing += "inputs = {}\n";
  const Json missingPath = diagnostic(
      4, 11, 11, "Missing required argument: The argument \"path\" is required, but no definition was found.");
  EXPECT_EQ(publish(uri, missing, 4),
            Json::array({diagnostic(18, 0, 6, "Unsupported argument: An argument named \"inputs\" is not expected here."),
                         missingPath}));
  missing.erase(missing.find("inputs = {}\n"));
  EXPECT_EQ(publish(uri, missing, 5), Json::array({missingPath}));
  EXPECT_EQ(publish(uri, kStack, 6), Json::array());

  const std::vector<Json> errors = logged("Error parsing stack config");
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0]["error"], "error occurred:\n\n* duplicate unit name found: 'app'\n");
  EXPECT_EQ(errors[1]["error"], "error occurred:\n\n* unit 'vpc' has empty source\n");
}

TEST_F(StacksTranscript, UnitShowsValuesAndFeatureDefaultsOnHover) {
  write("units/app/copperwick.values.hcl", "region = \"eu-west-1\"\nsizes  = [1, 2]\n");
  const std::string unit =
      "feature \"colour\" {\n"
      "  default = \"blue\"\n"
      "}\n"
      "locals {\n"
      "  region = values.region\n"
      "  sizes  = values.sizes\n"
      "  colour = feature.colour.value\n"
      "}\n"
      "inputs = {\n"
      "  region = local.region\n"
      "  sizes  = local.sizes\n"
      "  colour = local.colour\n"
      "}\n";
  const std::string uri = write("units/app/copperwick.hcl", unit);
  EXPECT_EQ(publish(uri, unit, 1), Json::array());
  EXPECT_EQ(hover(uri, 9, 18), "```hcl\nregion = \"eu-west-1\"\n```");
  EXPECT_EQ(hover(uri, 10, 18), "```hcl\nsizes = [1, 2]\n```");
  EXPECT_EQ(hover(uri, 11, 18), "```hcl\ncolour = \"blue\"\n```");

  std::string changed = unit;
  changed.replace(changed.find("\"blue\""), 6, "\"green\"");
  EXPECT_EQ(publish(uri, changed, 2), Json::array());
  EXPECT_EQ(hover(uri, 11, 18), "```hcl\ncolour = \"green\"\n```");

  // A values document is only parsed: its own mistakes publish nothing.
  const std::string values = write("units/app/copperwick.values.hcl", "region = \n");
  EXPECT_EQ(publish(values, "region = \n", 1), Json::array());
  // The unit reads the file from disk, now broken: its problems stay in that file, and the
  // unit has no configuration to hover.
  EXPECT_EQ(publish(uri, changed, 3), Json::array());
  EXPECT_EQ(hover(uri, 11, 18), "");
}

}  // namespace
}  // namespace cw::e2e
