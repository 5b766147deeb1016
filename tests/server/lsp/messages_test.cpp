// JSON forms of the records the server sends, and lenient decoding of those it receives.
#include "server/lsp/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cw::lsp {
namespace {

// record already holds the JSON form of the message under test.
struct EncodeCase {
  const char* name;
  Json record;
  const char* want;
};

// Each record must dump to exactly the given compact text, so key order matters: most responses
// write id and jsonrpc before result, while initialize, prepare rename and rename write result
// first.
TEST(LspMessages, RecordsEncodeWithSpecifiedKeyOrder) {
  const Range r{{1, 2}, {1, 5}};
  // An item with every optional field set beside one with only a label shows that unset fields are
  // left out.
  CompletionItem item{"locals", completion_kind::kClass, MarkupContent{kMarkdown, "# locals\nx"},
                      insert_text_format::kSnippet, TextEdit{{{3, 0}, {3, 2}}, "locals {}"}};
  CompletionItem bare;
  bare.label = "bare";
  PublishDiagnosticsNotification withDiag;
  // The first diagnostic has severity 0 and an empty source, which are omitted; the second writes
  // both.
  withDiag.params = {
      "file:///a.hcl",
      {Diagnostic{r, 0, "", "no severity"}, Diagnostic{r, severity::kError, "HCL", "S: D"}}};
  const std::vector<EncodeCase> cases = {
      {"initialize", NewInitializeResponse(0),
       R"({"result":{"capabilities":{"textDocumentSync":1,"completionProvider":{},"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"documentFormattingProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"copperwick-ls","version":"0.1.0"}},"id":0,"jsonrpc":"2.0"})"},
      {"initialize in UTF-8 announces the encoding first",
       NewInitializeResponse("a", PositionEncoding::Utf8),
       R"({"result":{"capabilities":{"positionEncoding":"utf-8","textDocumentSync":1,"completionProvider":{},"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"documentFormattingProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"copperwick-ls","version":"0.1.0"}},"id":"a","jsonrpc":"2.0"})"},
      {"shutdown answer", NullResponse{ResponseTo("s-1")},
       R"({"id":"s-1","jsonrpc":"2.0","result":null})"},
      {"empty diagnostics are an array and version is never written",
       PublishDiagnosticsNotification{.params = {"file:///a.hcl", {}}},
       R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///a.hcl","diagnostics":[]}})"},
      {"diagnostic leaves out severity 0 and empty source", withDiag,
       R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///a.hcl","diagnostics":[{"range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}},"message":"no severity"},{"range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}},"severity":1,"source":"HCL","message":"S: D"}]}})"},
      {"hover with empty contents", HoverResponse{ResponseTo(4), {}},
       R"({"id":4,"jsonrpc":"2.0","result":{"contents":{"kind":"","value":""}}})"},
      {"definition", DefinitionResponse{ResponseTo(5), {"file:///a.hcl", r}},
       R"({"id":5,"jsonrpc":"2.0","result":{"uri":"file:///a.hcl","range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}}}})"},
      {"empty completion", CompletionResponse{ResponseTo(6), {}},
       R"({"id":6,"jsonrpc":"2.0","result":[]})"},
      {"completion item", CompletionResponse{ResponseTo(6), {item, bare}},
       R"({"id":6,"jsonrpc":"2.0","result":[{"label":"locals","kind":7,"documentation":{"kind":"markdown","value":"# locals\nx"},"insertTextFormat":2,"textEdit":{"range":{"start":{"line":3,"character":0},"end":{"line":3,"character":2}},"newText":"locals {}"}},{"label":"bare"}]})"},
      {"formatting", FormatResponse{ResponseTo(7), {TextEdit{r, "x = 1\n"}}},
       R"({"id":7,"jsonrpc":"2.0","result":[{"range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}},"newText":"x = 1\n"}]})"},
      {"references null", ReferencesResponse{ResponseTo(8), std::nullopt},
       R"({"id":8,"jsonrpc":"2.0","result":null})"},
      {"references", ReferencesResponse{ResponseTo(8), std::vector<Location>{{"u", r}}},
       R"({"id":8,"jsonrpc":"2.0","result":[{"uri":"u","range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}}}]})"},
      {"prepare rename null", PrepareRenameResponse{std::nullopt, ResponseTo(9)},
       R"({"result":null,"id":9,"jsonrpc":"2.0"})"},
      {"prepare rename", PrepareRenameResponse{PrepareRenameResult{"region", r}, ResponseTo(9)},
       R"({"result":{"placeholder":"region","range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}}},"id":9,"jsonrpc":"2.0"})"},
      {"rename null", RenameResponse{std::nullopt, ResponseTo(10)},
       R"({"result":null,"id":10,"jsonrpc":"2.0"})"},
      {"rename edits keyed by uri in sorted order",
       RenameResponse{WorkspaceEdit{{{"file:///b", {TextEdit{r, "y"}}}, {"file:///a", {}}}},
                      ResponseTo(10)},
       R"({"result":{"changes":{"file:///a":[],"file:///b":[{"range":{"start":{"line":1,"character":2},"end":{"line":1,"character":5}},"newText":"y"}]}},"id":10,"jsonrpc":"2.0"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.record.dump(), c.want) << c.name;
  }
}

// One decoding case: the body, the record's fields as text after decoding, and whether a
// problem is reported.
template <class Record>
struct DecodeCase {
  const char* name;
  std::string body;
  std::string want;
  bool wantError;
};

// Decode fills the record even when it reports a problem, so each case checks both the flag and
// what was still read into the fields.
template <class Record>
void check(const std::vector<DecodeCase<Record>>& cases,
           const std::function<std::string(const Record&)>& describe) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    const Error err = Decode(c.body, r);
    // An Error converts to true when a problem was reported; its message is printed if the flag
    // differs from the case.
    EXPECT_EQ(static_cast<bool>(err), c.wantError) << err.Message();
    EXPECT_EQ(describe(r), c.want);
  }
}

// A missing id prints "(none)"; a present id prints as its JSON dump, so a string id keeps its
// quotes and a JSON null prints null.
std::string idText(const std::optional<RequestId>& id) { return id ? id->dump() : "(none)"; }

TEST(LspMessages, RequestDecodingKeepsWhatCouldBeRead) {
  // A field of the wrong type or out of range, such as a negative character or a line above 32
  // bits, stays 0 and reports an error while its sibling fields are kept; an id of another type
  // becomes null. Keys match in any letter case, a later duplicate overrides an earlier one, an
  // explicit null id is kept as null without error, the largest int64 id survives exactly, and a
  // body that is not a JSON object leaves even the id absent.
  const std::vector<DecodeCase<RenameRequest>> cases = {
      {"all fields",
       R"({"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{"textDocument":{"uri":"file:///a"},"position":{"line":1,"character":2},"newName":"b"}})",
       "3 file:///a 1:2 b", false},
      {"string id kept as written",
       R"({"id":"7","params":{"textDocument":{"uri":"u"},"position":{"line":1,"character":2},"newName":"n"}})",
       "\"7\" u 1:2 n", false},
      {"fractional id kept as written", R"({"id":1.5,"params":{"newName":"n"}})", "1.5  0:0 n",
       false},
      {"id of another type reads as null, rest still decoded",
       R"({"id":{"n":1},"params":{"newName":"n"}})", "null  0:0 n", true},
      {"no id: a notification", R"({"params":{"newName":"n"}})", "(none)  0:0 n", false},
      {"negative character rejected", R"({"id":2,"params":{"position":{"line":4,"character":-1}}})",
       "2  4:0 ", true},
      {"line beyond 32 bits rejected",
       R"({"id":2,"params":{"position":{"line":4294967296,"character":1}}})", "2  0:1 ", true},
      {"keys in any letter case, last wins",
       R"({"ID":4,"Params":{"TextDocument":{"URI":"x","uri":"y"},"newname":"z"}})", "4 y 0:0 z",
       false},
      {"null id and params", R"({"id":null,"params":null})", "null  0:0 ", false},
      {"params of the wrong type", R"({"id":5,"params":[1]})", "5  0:0 ", true},
      {"body is not an object", R"([1,2])", "(none)  0:0 ", true},
      {"invalid JSON", R"({"id":5,)", "(none)  0:0 ", true},
      {"largest id", R"({"id":9223372036854775807})", "9223372036854775807  0:0 ", false},
  };
  // The fields are joined by single spaces, so a missing uri shows as two spaces in a row.
  check<RenameRequest>(cases, [](const RenameRequest& r) {
    return idText(r.id) + " " + r.params.textDocument.uri + " " +
           std::to_string(r.params.position.line) + ":" +
           std::to_string(r.params.position.character) + " " + r.params.newName;
  });
}

TEST(LspMessages, InitializeClientInfoIsOptional) {
  // clientInfo is optional: leaving it out is no error, while a string in its place is an error
  // and leaves it unset. Offered encodings keep the client's order, and a string instead of an
  // array is an error that leaves the list empty.
  const std::vector<DecodeCase<InitializeRequest>> cases = {
      {"client info",
       R"({"id":1,"params":{"clientInfo":{"name":"nvim","version":"0.9"},"rootUri":null}})",
       "1 nvim 0.9", false},
      {"no client info", R"({"id":1,"params":{"capabilities":{}}})", "1 (none)", false},
      {"client info of the wrong type", R"({"id":1,"params":{"clientInfo":"x"}})", "1 (none)",
       true},
      {"position encodings offered",
       R"({"id":1,"params":{"capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}}})",
       "1 (none) utf-16,utf-8", false},
      {"position encodings of the wrong type",
       R"({"id":1,"params":{"capabilities":{"general":{"positionEncodings":"utf-8"}}}})",
       "1 (none)", true},
  };
  check<InitializeRequest>(cases, [](const InitializeRequest& r) {
    std::string s = idText(r.id) + " ";
    s += r.params.clientInfo ? r.params.clientInfo->name + " " + r.params.clientInfo->version
                             : "(none)";
    const std::vector<std::string>& offered = r.params.capabilities.general.positionEncodings;
    // The encodings follow a space and are joined with commas.
    for (size_t i = 0; i < offered.size(); ++i) s += (i == 0 ? " " : ",") + offered[i];
    return s;
  });
}

TEST(LspMessages, DidChangeEntriesKeepTheirOrderAndOptionalRange) {
  // Changes keep their array order: a whole-text entry has no range, while a ranged entry keeps
  // its range and rangeLength. An entry that is not an object still takes a slot, left empty, and
  // makes the decode report an error. A version above the int32 maximum is rejected and left 0
  // while the uri is kept.
  const std::vector<DecodeCase<DidChangeTextDocumentNotification>> cases = {
      {"two entries, second with a range",
       R"({"params":{"textDocument":{"uri":"u","version":2},"contentChanges":[{"text":"a"},{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},"rangeLength":1,"text":"b"}]}})",
       "u v2 [a] [0:0-0:1/1 b]", false},
      {"entry that is not an object stays empty",
       R"({"params":{"contentChanges":[5,{"text":"c"}]}})", " v0 [] [c]", true},
      {"version beyond 32 bits rejected",
       R"({"params":{"textDocument":{"uri":"u","version":2147483648}}})", "u v0", true},
  };
  check<DidChangeTextDocumentNotification>(cases, [](const DidChangeTextDocumentNotification& n) {
    std::string s =
        n.params.textDocument.uri + " v" + std::to_string(n.params.textDocument.version);
    for (const auto& c : n.params.contentChanges) {
      s += " [";
      // Only ranged entries print "start-end/length " before their text.
      if (c.range) {
        s += std::to_string(c.range->start.line) + ":" + std::to_string(c.range->start.character) +
             "-" + std::to_string(c.range->end.line) + ":" +
             std::to_string(c.range->end.character) + "/" + std::to_string(c.rangeLength) + " ";
      }
      s += c.text + "]";
    }
    return s;
  });
}

}  // namespace
}  // namespace cw::lsp
