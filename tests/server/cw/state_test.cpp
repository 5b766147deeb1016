// The document state: keys, kinds, log lines, and requests on unknown documents.
#include "server/cw/state.h"

#include <gtest/gtest.h>

#include "test_log.h"

namespace cw::server {
namespace {

TEST(StateTest, StoresEveryKindUnderItsFileName) {
  CapturedLog log;
  State state;
  // OpenDocument returns the diagnostics to publish; none of these three opens returns any,
  // including the empty stack file.
  EXPECT_TRUE(state.OpenDocument(log.get(), "file:///w/u/copperwick.hcl", "inputs = {}\n").empty());
  EXPECT_TRUE(state.OpenDocument(log.get(), "file:///w/copperwick.values.hcl", "x = {\n").empty());
  EXPECT_TRUE(state.OpenDocument(log.get(), "file:///w/s/copperwick.stack.hcl", "").empty());

  const Store* unit = state.Find("file:///w/u/copperwick.hcl");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->fileType, FileType::Unit);
  EXPECT_EQ(unit->document, "inputs = {}\n");
  // A values file with a syntax error publishes nothing but keeps its text and kind.
  const Store* values = state.Find("file:///w/copperwick.values.hcl");
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->fileType, FileType::Values);
  EXPECT_EQ(values->document, "x = {\n");

  // Each open logs one debug record carrying the uri as sent and the full text.
  auto opening = log.With("Opening document");
  ASSERT_EQ(opening.size(), 3u);
  EXPECT_EQ(opening[0]["uri"], "file:///w/u/copperwick.hcl");
  EXPECT_EQ(opening[0]["text"], "inputs = {}\n");
  EXPECT_EQ(opening[0]["level"], "DEBUG");
}

TEST(StateTest, UrisOfOneFileShareAnEntryAndTheLaterTextWins) {
  CapturedLog log;
  State state;
  // The percent-encoded space and the localhost authority spell the same path, so the update lands
  // on the entry made by the open.
  state.OpenDocument(log.get(), "file:///w/my%20unit/copperwick.hcl", "a = 1\n");
  state.UpdateDocument(log.get(), "file://localhost/w/my unit/copperwick.hcl", "a = 2\n");
  const Store* s = state.Find("file:///w/my%20unit/copperwick.hcl");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->document, "a = 2\n");
  // Opens log under a different message, so the one update gives exactly one record.
  ASSERT_EQ(log.With("Updating document").size(), 1u);

  // A second open of the same file replaces the text rather than adding an entry.
  state.OpenDocument(log.get(), "file:///w/my%20unit/copperwick.hcl", "a = 3\n");
  EXPECT_EQ(state.Find("file:///w/my%20unit/copperwick.hcl")->document, "a = 3\n");
}

TEST(StateTest, NonFileUrisAreSkippedAndAnsweredEmpty) {
  CapturedLog log;
  State state;
  // Each uri is skipped for its own reason: a non-file scheme, no text at all, a bad percent
  // escape, or no scheme.
  for (const char* uri : {"untitled:Untitled-1", "", "file:///bad%zz", "%%%"}) {
    EXPECT_TRUE(state.OpenDocument(log.get(), uri, "a = 1\n").empty()) << uri;
    EXPECT_EQ(state.Find(uri), nullptr) << uri;
    EXPECT_TRUE(state.TextDocumentCompletion(log.get(), 1, uri, {0, 0}).result.empty());
    EXPECT_TRUE(state.TextDocumentFormatting(log.get(), 2, uri).result.empty());
    EXPECT_FALSE(state.TextDocumentReferences(log.get(), 3, uri, {0, 0}, true).result);
    EXPECT_FALSE(state.PrepareRename(log.get(), 4, uri, {0, 0}).result);
    EXPECT_FALSE(state.TextDocumentRename(log.get(), 5, uri, {0, 0}, "x").result);
    // Definition is the one request that still answers: it echoes the request position as a
    // zero-width range at the given uri.
    lsp::DefinitionResponse def = state.Definition(log.get(), 6, uri, {1, 2});
    EXPECT_EQ(def.result, (lsp::Location{uri, {{1, 2}, {1, 2}}}));
    // An empty hover has an empty content kind.
    EXPECT_EQ(state.Hover(log.get(), 7, uri, {0, 0}).result.contents.kind, "");
  }
}

// The edit runs from 0:0 to the document end: a final line feed or CRLF puts the end at the start
// of the next line, otherwise it falls after the last byte, so "bb = [1,2]" ends at 1:10.
TEST(StateTest, FormattingReplacesTheWholeDocument) {
  struct Case {
    const char* name;
    const char* uri;
    const char* text;
    lsp::Position end;
  };
  const Case cases[] = {
      {"unit, final line feed", "file:///w/copperwick.hcl", "a=1\nbb = [1,2]\n", {2, 0}},
      {"values, no final line feed", "file:///w/copperwick.values.hcl", "a=1\nbb = [1,2]", {1, 10}},
      {"stack", "file:///w/copperwick.stack.hcl", "a=1\nbb = [1,2]\r\n", {2, 0}},
      {"unknown kind", "file:///w/other.hcl", "a=1\nbb = [1,2]\n", {2, 0}},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    State state;
    state.OpenDocument(log.get(), c.uri, c.text);
    lsp::FormatResponse r = state.TextDocumentFormatting(log.get(), 9, c.uri);
    // The response id is the request id.
    EXPECT_EQ(r.response.id, 9) << c.name;
    ASSERT_EQ(r.result.size(), 1u) << c.name;
    EXPECT_EQ(r.result[0].range, (lsp::Range{{0, 0}, c.end})) << c.name;
    // Every kind, including an unknown file name, gets the same layout: equals signs of
    // neighbouring attributes line up under "bb =", and list items are spaced.
    EXPECT_TRUE(r.result[0].newText.starts_with("a  = 1\nbb = [1, 2]")) << r.result[0].newText;
    auto logged = log.With("Formatting requested");
    ASSERT_EQ(logged.size(), 1u) << c.name;
    EXPECT_EQ(logged[0]["uri"], c.uri);
  }
}

TEST(StateTest, FormattingAnUnchangedOrBrokenDocumentStillSendsOneEdit) {
  CapturedLog log;
  State state;
  // Text that is already formatted still yields an edit, with newText equal to the text.
  state.OpenDocument(log.get(), "file:///w/copperwick.hcl", "a = 1\n");
  lsp::FormatResponse same = state.TextDocumentFormatting(log.get(), 1, "file:///w/copperwick.hcl");
  ASSERT_EQ(same.result.size(), 1u);
  EXPECT_EQ(same.result[0].newText, "a = 1\n");

  state.OpenDocument(log.get(), "file:///w/copperwick.hcl", "b {\n  x=1\n");
  lsp::FormatResponse broken =
      state.TextDocumentFormatting(log.get(), 2, "file:///w/copperwick.hcl");
  ASSERT_EQ(broken.result.size(), 1u);
  // The unclosed block ends with a line feed after its second line, so the edit spans to 2:0.
  EXPECT_EQ(broken.result[0].range, (lsp::Range{{0, 0}, {2, 0}}));

  // A document never opened has no text to replace, so no edit is sent.
  EXPECT_TRUE(
      state.TextDocumentFormatting(log.get(), 3, "file:///w/never-opened.hcl").result.empty());
}

TEST(StateTest, AnswersNameTheDocumentByTheUriItWasSentUnder) {
  CapturedLog log;
  State state;
  const std::string text = "locals {\n  b = 1\n}\nx = local.b\n";
  // Both spellings name /w/copperwick.hcl; answers follow the one of the latest text.
  for (const char* uri : {"file://localhost/w/copperwick.hcl", "file:///w/copperwick.hcl"}) {
    SCOPED_TRACE(uri);
    state.UpdateDocument(log.get(), uri, text);
    const std::string other =
        uri[7] == 'l' ? "file:///w/copperwick.hcl" : "file://localhost/w/copperwick.hcl";
    const lsp::ReferencesResponse refs =
        state.TextDocumentReferences(log.get(), 1, other, {3, 10}, true);
    ASSERT_TRUE(refs.result);
    // Locations, definition and rename key all carry the uri of the latest update, not the one the
    // request came in with.
    for (const lsp::Location& l : *refs.result) EXPECT_EQ(l.uri, uri);
    EXPECT_EQ(state.Definition(log.get(), 2, other, {3, 10}).result.uri, uri);
    const lsp::RenameResponse renamed = state.TextDocumentRename(log.get(), 3, other, {3, 10}, "c");
    ASSERT_TRUE(renamed.result);
    EXPECT_EQ(renamed.result->changes.begin()->first, uri);
  }
}

TEST(StateTest, PositionsCountInTheAgreedEncoding) {
  // "日本" is 6 bytes and 2 UTF-16 units; the emoji 4 bytes and 2 units.
  const std::string text = "locals {\n  b = 1\n}\nx = \"日本${local.b}\"\ny = \"😀\"";
  struct Case {
    lsp::PositionEncoding encoding;
    uint32_t nameStart;  // of "b" in local.b on line 3
    uint32_t lastLineEnd;
  };
  const Case cases[] = {{lsp::PositionEncoding::Utf16, 15, 8},
                        {lsp::PositionEncoding::Utf8, 19, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lsp::EncodingName(c.encoding)));
    CapturedLog log;
    State state;
    state.SetPositionEncoding(c.encoding);
    const char* uri = "file:///w/copperwick.hcl";
    state.OpenDocument(log.get(), uri, text);
    const lsp::Range name{{3, c.nameStart}, {3, c.nameStart + 1}};
    const lsp::PrepareRenameResponse prepared =
        state.PrepareRename(log.get(), 1, uri, {3, c.nameStart});
    ASSERT_TRUE(prepared.result);
    EXPECT_EQ(prepared.result->range, name);
    EXPECT_EQ(state.Definition(log.get(), 2, uri, {3, c.nameStart}).result.range,
              (lsp::Range{{1, 2}, {1, 3}}));
    const lsp::RenameResponse renamed =
        state.TextDocumentRename(log.get(), 3, uri, {3, c.nameStart}, "c");
    ASSERT_TRUE(renamed.result);
    EXPECT_EQ(renamed.result->changes.begin()->second.back().range, name);
    const lsp::FormatResponse format = state.TextDocumentFormatting(log.get(), 4, uri);
    ASSERT_EQ(format.result.size(), 1u);
    // Formatting ends its edit at the last line's end, counted in the chosen encoding.
    EXPECT_EQ(format.result[0].range.end, (lsp::Position{4, c.lastLineEnd}));
  }
}

}  // namespace
}  // namespace cw::server
