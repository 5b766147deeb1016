// End-to-end transcript of go to definition through the built server binary: from an
// include block to the included file, from a dependency's config_path to that unit's
// configuration, and the empty answer for a dependency that does not exist.
#include <gtest/gtest.h>

#include <string>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

class DefinitionTranscript : public Transcript {
 protected:
  DefinitionTranscript() : Transcript("cw_e2e_definition") {}
};

TEST_F(DefinitionTranscript, FollowsIncludesAndDependenciesOnDisk) {
  const std::string root = write("live/root.hcl", "locals {\n  region = \"eu-west-1\"\n}\n");
  const std::string vpc = write("live/vpc/copperwick.hcl", "inputs = {}\n");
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
  const std::string uri = uriOf(write("live/app/copperwick.hcl", text));

  ASSERT_NO_FATAL_FAILURE(initialize());
  client_.Notify("textDocument/didOpen",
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
      {"include", 1, 12, at(uriOf(root), 0, 0)},
      {"dependency", 4, 20, at(uriOf(vpc), 0, 0)},
      {"missing dependency", 7, 20, at(uri, 7, 20)},
  };
  for (const Case& c : cases) {
    std::optional<Json> r = client_.AwaitResponse(client_.Request(
        "textDocument/definition",
        {{"textDocument", {{"uri", uri}}}, {"position", {{"line", c.line}, {"character", c.character}}}}));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ((*r)["result"], c.want) << c.name;
  }
  stopServer();
}

}  // namespace
}  // namespace cw::e2e
