// End-to-end transcripts of the features that need no evaluation: completion,
// formatting, prepare-rename and rename, references and go to definition of a
// local, through the built server binary.
#include <gtest/gtest.h>

#include <string>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

// The test only opens this URI through didOpen and never writes a file for it, so the server works
// from the text sent in the notification.
const char* const kUri = "file:///work/live/app/copperwick.hcl";

// A unit file with a local used in a template and in another local.
const char* const kUnit =
    "locals {\n"
    "  region = \"eu-west-1\"\n"
    "  bucket = \"state-${local.region}\"\n"
    "}\n"
    "\n"
    "inputs = {\n"
    "  region=local.region\n"
    "}\n";

// Each test starts its own server, opens kUnit at version 1 and must see an empty diagnostics
// publication first; TearDown then expects the server to end with status 0 once its input closes.
class FeaturesTranscript : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.Start());
    client_.Notify("textDocument/didOpen",
                   {{"textDocument",
                     {{"uri", kUri}, {"languageId", "hcl"}, {"version", 1}, {"text", kUnit}}}});
    // Reading the publication here means the server has handled the opened document before any
    // test sends a request.
    std::optional<Json> published = client_.ReadMessage();
    ASSERT_TRUE(published);
    EXPECT_EQ((*published)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*published)["params"]["uri"], kUri);
    EXPECT_EQ((*published)["params"]["diagnostics"], Json::array());
  }
  // Closing standard input is end of input for the server; Wait returns nullopt after killing it
  // if it does not exit within its timeout, which fails this check.
  void TearDown() override {
    client_.CloseStdin();
    EXPECT_EQ(client_.Wait(), 0);
  }

  // Sends a request at a position of the document and returns the whole response.
  Json ask(const char* method, int line, int character, Json extra = Json::object()) {
    Json params = {{"textDocument", {{"uri", kUri}}},
                   {"position", {{"line", line}, {"character", character}}}};
    params.update(extra);
    int64_t id = client_.Request(method, params);
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r) << method;
    return r ? *r : Json();
  }

  static Json range(int l1, int c1, int l2, int c2) {
    return {{"start", {{"line", l1}, {"character", c1}}},
            {"end", {{"line", l2}, {"character", c2}}}};
  }

  LspClient client_;
};

TEST_F(FeaturesTranscript, CompletionAtAnEmptyLineOffersEveryUnitSnippet) {
  Json r = ask("textDocument/completion", 4, 0);
  const Json& items = r["result"];
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[0]["label"], "dependency");
  EXPECT_EQ(items[19]["label"], "copperwick_version_constraint");
  for (const Json& item : items) {
    EXPECT_EQ(item["textEdit"]["range"], range(4, 0, 4, 0));
    EXPECT_EQ(item["insertTextFormat"], 2);
  }
  // The whole item is compared as a dumped string, so the server's key order matters as well as
  // the values.
  EXPECT_EQ(
      items[2].dump(),
      R"({"label":"locals","kind":7,"documentation":{"kind":"markdown","value":"# locals\nThe locals block is used to define aliases for Copperwick expressions that can be referenced elsewhere in configuration."},"insertTextFormat":2,"textEdit":{"range":{"start":{"line":4,"character":0},"end":{"line":4,"character":0}},"newText":"locals {\n\t${1} = ${2}\n}"}})");
}

TEST_F(FeaturesTranscript, FormattingReplacesTheDocument) {
  int64_t id = client_.Request(
      "textDocument/formatting",
      {{"textDocument", {{"uri", kUri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}});
  std::optional<Json> r = client_.AwaitResponse(id);
  ASSERT_TRUE(r);
  ASSERT_EQ((*r)["result"].size(), 1u);
  EXPECT_EQ((*r)["result"][0]["range"], range(0, 0, 8, 0));
  std::string formatted = (*r)["result"][0]["newText"];
  EXPECT_NE(formatted.find("  region = local.region\n"), std::string::npos) << formatted;
}

// In `  bucket = "state-${local.region}"` character 24 falls on `local`, yet the prepared range is
// the name after the dot: `region` runs from 26 to 32.
TEST_F(FeaturesTranscript, PrepareRenameAndRenameALocalUsedInATemplate) {
  // On the reference inside the template.
  Json prepared = ask("textDocument/prepareRename", 2, 24);
  EXPECT_EQ(
      prepared.dump(),
      R"({"result":{"placeholder":"region","range":{"start":{"line":2,"character":26},"end":{"line":2,"character":32}}},"id":)" +
          std::to_string(prepared["id"].get<int64_t>()) + R"(,"jsonrpc":"2.0"})");

  Json renamed = ask("textDocument/rename", 2, 24, {{"newName", "aws_region"}});
  Json edits = renamed["result"]["changes"][kUri];
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0], (Json{{"range", range(1, 2, 1, 8)}, {"newText", "aws_region"}}));
  EXPECT_EQ(edits[1], (Json{{"range", range(2, 26, 2, 32)}, {"newText", "aws_region"}}));
  EXPECT_EQ(edits[2], (Json{{"range", range(6, 15, 6, 21)}, {"newText", "aws_region"}}));

  // A new name that starts with a digit is refused with a null result rather than an empty set of
  // changes.
  Json refused = ask("textDocument/rename", 2, 24, {{"newName", "2region"}});
  EXPECT_TRUE(refused["result"].is_null());
}

TEST_F(FeaturesTranscript, ReferencesWithAndWithoutTheDeclaration) {
  Json with = ask("textDocument/references", 6, 17, {{"context", {{"includeDeclaration", true}}}});
  ASSERT_EQ(with["result"].size(), 3u);
  EXPECT_EQ(with["result"][0], (Json{{"uri", kUri}, {"range", range(1, 2, 1, 8)}}));
  EXPECT_EQ(with["result"][2], (Json{{"uri", kUri}, {"range", range(6, 15, 6, 21)}}));

  Json without =
      ask("textDocument/references", 6, 17, {{"context", {{"includeDeclaration", false}}}});
  ASSERT_EQ(without["result"].size(), 2u);
  EXPECT_EQ(without["result"][0]["range"], range(2, 26, 2, 32));

  Json nothing =
      ask("textDocument/references", 5, 1, {{"context", {{"includeDeclaration", true}}}});
  EXPECT_TRUE(nothing.contains("result"));
  EXPECT_TRUE(nothing["result"].is_null());
}

TEST_F(FeaturesTranscript, DefinitionOfALocalReference) {
  Json def = ask("textDocument/definition", 6, 17);
  EXPECT_EQ(def["result"], (Json{{"uri", kUri}, {"range", range(1, 2, 1, 8)}}));
  // Nothing to jump to: the answer points at the request's own position.
  Json none = ask("textDocument/definition", 1, 14);
  EXPECT_EQ(none["result"], (Json{{"uri", kUri}, {"range", range(1, 14, 1, 14)}}));
}

}  // namespace
}  // namespace cw::e2e
