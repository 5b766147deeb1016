// End-to-end transcript of go to definition through the built server binary: from an
// include block to the included file, from a dependency's config_path to that unit's
// configuration, and the empty answer for a dependency that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

TEST(DefinitionTranscript, FollowsIncludesAndDependenciesOnDisk) {
  const fs::path root = fs::temp_directory_path() / ("cw_e2e_definition_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "live" / "app");
  fs::create_directories(root / "live" / "vpc");
  std::ofstream(root / "live" / "root.hcl") << "locals {\n  region = \"eu-west-1\"\n}\n";
  std::ofstream(root / "live" / "vpc" / "copperwick.hcl") << "inputs = {}\n";
  const std::string unit = (root / "live" / "app" / "copperwick.hcl").string();
  const std::string text =
      "include \"root\" {\n"
      "  path = find_in_parent_folders(\"root.hcl\")\n"
      "}\n"
      "dependency \"vpc\" {\n"
      "  config_path = \"../vpc\"\n"
      "}\n"
      "dependency \"db\" {\n"
      "  config_path = \"../db\"\n"
      "}\n";
  std::ofstream(unit) << text;
  const std::string uri = "file://" + unit;

  LspClient client;
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.AwaitResponse(client.Request("initialize", {{"capabilities", Json::object()}})));
  client.Notify("initialized", Json::object());
  client.Notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hcl"}, {"version", 1}, {"text", text}}}});

  struct Case {
    const char* name;
    int line, character;
    Json want;
  };
  auto at = [](const std::string& u, int line, int character) {
    Json pos = {{"line", line}, {"character", character}};
    return Json{{"uri", u}, {"range", {{"start", pos}, {"end", pos}}}};
  };
  const Case cases[] = {
      {"include", 1, 12, at("file://" + (root / "live" / "root.hcl").string(), 0, 0)},
      {"dependency", 4, 20, at("file://" + (root / "live" / "vpc" / "copperwick.hcl").string(), 0, 0)},
      {"missing dependency", 7, 20, at(uri, 7, 20)},
  };
  for (const Case& c : cases) {
    std::optional<Json> r = client.AwaitResponse(client.Request(
        "textDocument/definition",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", c.line}, {"character", c.character}}}}));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ((*r)["result"], c.want) << c.name;
  }
  client.CloseStdin();
  EXPECT_EQ(client.Wait(), 0);
  fs::remove_all(root);
}

}  // namespace
}  // namespace cw::e2e
