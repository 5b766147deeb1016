// Transcripts through the built server of what real editors rely on: positions in the
// client's encoding on lines with accents, CJK characters and emoji, documents of any size,
// headers, ids, notifications, lone surrogates, the client's own URI spelling, the lifecycle,
// and the informational command-line options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

// ---- What a client does with positions, written independently of the server ----------------

enum class Units { Utf16, Utf8 };

// Code units of a UTF-8 string as the client counts them.
uint32_t unitsOf(std::string_view s, Units units) {
  uint32_t n = 0;
  for (unsigned char b : s) {
    if (units == Units::Utf8) {
      ++n;
    } else if ((b & 0xC0) != 0x80) {
      n += b >= 0xF0 ? 2 : 1;  // a four-byte sequence is a surrogate pair
    }
  }
  return n;
}

// Byte offset of a position in `text`; fails the test when the position is not on a
// character boundary of the client's encoding or lies outside the text.
std::optional<size_t> offsetOf(std::string_view text, const Json& pos, Units units) {
  size_t lineStart = 0;
  for (int64_t line = pos["line"].get<int64_t>(); line > 0; --line) {
    size_t nl = text.find('\n', lineStart);
    if (nl == std::string_view::npos) return std::nullopt;
    lineStart = nl + 1;
  }
  const size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
  const int64_t want = pos["character"].get<int64_t>();
  int64_t counted = 0;
  size_t at = lineStart;
  while (counted < want) {
    if (at >= lineEnd) return std::nullopt;
    size_t bytes = 1;
    while (at + bytes < lineEnd && (static_cast<unsigned char>(text[at + bytes]) & 0xC0) == 0x80)
      ++bytes;
    counted += unitsOf(text.substr(at, bytes), units);
    at += bytes;
  }
  if (counted != want) return std::nullopt;  // inside a surrogate pair
  return at;
}

// The text a range covers, or "<outside>".
std::string slice(std::string_view text, const Json& range, Units units) {
  std::optional<size_t> start = offsetOf(text, range["start"], units);
  std::optional<size_t> end = offsetOf(text, range["end"], units);
  if (!start || !end || *start > *end) return "<outside>";
  return std::string(text.substr(*start, *end - *start));
}

// The text after the client applied the edits (given in any order, not overlapping).
std::string applyEdits(std::string text, const Json& edits, Units units) {
  std::vector<std::pair<size_t, const Json*>> sorted;
  for (const Json& e : edits) {
    std::optional<size_t> start = offsetOf(text, e["range"]["start"], units);
    EXPECT_TRUE(start) << e.dump();
    sorted.emplace_back(start.value_or(0), &e);
  }
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (const auto& [start, e] : sorted) {
    std::optional<size_t> end = offsetOf(text, (*e)["range"]["end"], units);
    EXPECT_TRUE(end) << e->dump();
    text.replace(start, end.value_or(start) - start, (*e)["newText"].get<std::string>());
  }
  return text;
}

// Where `needle` stands in line `line` of `text`, in the client's units.
Json positionOf(std::string_view text, int line, std::string_view needle, Units units) {
  size_t lineStart = 0;
  for (int l = line; l > 0; --l) lineStart = text.find('\n', lineStart) + 1;
  const size_t at = text.find(needle, lineStart);
  return {{"line", line}, {"character", unitsOf(text.substr(lineStart, at - lineStart), units)}};
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// ---- Sessions ----------------------------------------------------------------------------

Json initParams(const Json& positionEncodings) {
  Json params = {{"processId", nullptr},
                 {"clientInfo", {{"name", "e2e"}, {"version", "1.0"}}},
                 {"capabilities", Json::object()}};
  if (!positionEncodings.is_null()) {
    params["capabilities"]["general"]["positionEncodings"] = positionEncodings;
  }
  return params;
}

class EditorSession : public testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Starts a new server, after the previous one (if any) ended cleanly at end of input.
  bool start() {
    stop();
    client_ = std::make_unique<LspClient>();
    return client_->Start();
  }
  void stop() {
    if (!client_) return;
    client_->CloseStdin();
    EXPECT_EQ(client_->Wait(), 0);
    client_.reset();
  }

  Json initialize(const Json& positionEncodings = nullptr) {
    int64_t id = client().Request("initialize", initParams(positionEncodings));
    std::optional<Json> r = client().AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? *r : Json();
  }

  // Opens a document and returns the diagnostics notification published for it.
  Json open(const std::string& uri, const std::string& text) {
    client().Notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "hcl"}, {"version", 1}, {"text", text}}}});
    std::optional<Json> published = client().ReadMessage();
    EXPECT_TRUE(published);
    return published ? *published : Json();
  }

  Json ask(const char* method, const std::string& uri, const Json& position,
           Json extra = Json::object()) {
    Json params = {{"textDocument", {{"uri", uri}}}, {"position", position}};
    params.update(extra);
    int64_t id = client().Request(method, params);
    std::optional<Json> r = client().AwaitResponse(id);
    EXPECT_TRUE(r) << method;
    return r ? *r : Json();
  }

  Json format(const std::string& uri) {
    int64_t id = client().Request(
        "textDocument/formatting",
        {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}});
    std::optional<Json> r = client().AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? *r : Json();
  }

  LspClient& client() { return *client_; }

  std::unique_ptr<LspClient> client_;
};

const char* const kUri = "file:///work/live/app/copperwick.hcl";

// A local used on lines holding an accent, CJK characters, an emoji (outside the Basic
// Multilingual Plane) and two accents before two uses; no final line feed.
const std::string kUnit =
    "locals {\n"
    "  stage = \"prod\"\n"
    "}\n"
    "a = \"héllo ${local.stage}\"\n"
    "b = \"日本 ${local.stage}\"\n"
    "c = \"😀 ${local.stage}\"\n"
    "d = \"ünï ${local.stage}-${local.stage}\"";

struct EncodingCase {
  const char* name;
  Json offered;  // general.positionEncodings; null: not sent
  Units units;
};

const std::vector<EncodingCase> kEncodingCases = {
    {"UTF-16 client that offers nothing", nullptr, Units::Utf16},
    {"UTF-16 client that offers only utf-16", Json::array({"utf-16"}), Units::Utf16},
    {"client that offers utf-8", Json::array({"utf-16", "utf-8"}), Units::Utf8},
};

TEST_F(EditorSession, EveryAnswerCountsInTheClientsEncoding) {
  for (const EncodingCase& c : kEncodingCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start());
    Json init = initialize(c.offered);
    const Json& caps = init["result"]["capabilities"];
    if (c.units == Units::Utf8) {
      EXPECT_EQ(caps["positionEncoding"], "utf-8");
    } else {
      EXPECT_FALSE(caps.contains("positionEncoding")) << caps.dump();
    }
    // The unit is evaluated: its top-level names are not arguments a unit accepts.
    Json expected = Json::array();
    for (int line = 3; line <= 6; ++line) {
      const std::string name(1, static_cast<char>('a' + line - 3));
      expected.push_back({{"range", {{"start", {{"line", line}, {"character", 0}}},
                                     {"end", {{"line", line}, {"character", 1}}}}},
                          {"severity", 1},
                          {"source", "HCL"},
                          {"message", "Unsupported argument: An argument named \"" + name +
                                          "\" is not expected here."}});
    }
    EXPECT_EQ(open(kUri, kUnit)["params"]["diagnostics"], expected);

    // Prepare-rename on the use of the local on each non-ASCII line covers the name exactly.
    for (int line = 3; line <= 6; ++line) {
      SCOPED_TRACE(line);
      Json at = positionOf(kUnit, line, "stage", c.units);
      Json prepared = ask("textDocument/prepareRename", kUri, at);
      ASSERT_TRUE(prepared["result"].is_object()) << prepared.dump();
      EXPECT_EQ(prepared["result"]["placeholder"], "stage");
      EXPECT_EQ(prepared["result"]["range"]["start"], at);
      EXPECT_EQ(slice(kUnit, prepared["result"]["range"], c.units), "stage");
    }

    // Rename from the emoji line: applied by the client, every name and nothing else changes.
    Json renamed = ask("textDocument/rename", kUri, positionOf(kUnit, 5, "stage", c.units),
                       {{"newName", "env"}});
    const Json& edits = renamed["result"]["changes"][kUri];
    ASSERT_EQ(edits.size(), 6u) << renamed.dump();
    EXPECT_EQ(applyEdits(kUnit, edits, c.units), replaceAll(kUnit, "stage", "env"));

    // References and definition from the line with two uses.
    Json refs = ask("textDocument/references", kUri, positionOf(kUnit, 6, "stage}\"", c.units),
                    {{"context", {{"includeDeclaration", true}}}});
    ASSERT_EQ(refs["result"].size(), 6u) << refs.dump();
    for (const Json& loc : refs["result"]) {
      EXPECT_EQ(loc["uri"], kUri);
      EXPECT_EQ(slice(kUnit, loc["range"], c.units), "stage");
    }
    Json def = ask("textDocument/definition", kUri, positionOf(kUnit, 4, "stage", c.units));
    EXPECT_EQ(def["result"]["range"]["start"], (Json{{"line", 1}, {"character", 2}}));
    EXPECT_EQ(slice(kUnit, def["result"]["range"], c.units), "stage");

    // Completion at the end of the emoji line replaces the line up to the cursor.
    const Json lineEnd = {{"line", 5}, {"character", unitsOf("c = \"😀 ${local.stage}\"", c.units)}};
    Json completion = ask("textDocument/completion", kUri, lineEnd);
    ASSERT_FALSE(completion["result"].empty());
    EXPECT_EQ(completion["result"][0]["textEdit"]["range"]["end"], lineEnd);

    // Formatting replaces the whole document, up to the end of its accented last line.
    Json formatted = format(kUri);
    ASSERT_EQ(formatted["result"].size(), 1u);
    EXPECT_EQ(slice(kUnit, formatted["result"][0]["range"], c.units), kUnit);
  }
}

TEST_F(EditorSession, LoneSurrogateInADocumentBecomesAReplacementCharacter) {
  ASSERT_TRUE(start());
  initialize();
  // The escape of half a surrogate pair, as a UTF-16 client may send after cutting an emoji.
  const std::string body =
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
      std::string(kUri) +
      R"(","languageId":"hcl","version":1,"text":"locals {\n  b = 1\n}\nx = \"\ud800 ${local.b}\"\n"}}})";
  client().SendRaw(Frame(body));
  std::optional<Json> published = client().ReadMessage();
  ASSERT_TRUE(published);
  EXPECT_EQ((*published)["method"], "textDocument/publishDiagnostics");
  // U+FFFD is one UTF-16 unit: "b" stands at 15.
  Json prepared = ask("textDocument/prepareRename", kUri, {{"line", 3}, {"character", 15}});
  EXPECT_EQ(prepared["result"]["placeholder"], "b") << prepared.dump();
  Json formatted = format(kUri);
  EXPECT_NE(formatted["result"][0]["newText"].get<std::string>().find("\"\xEF\xBF\xBD ${"),
            std::string::npos);
}

TEST_F(EditorSession, AnswersUseTheUriTheClientOpenedTheDocumentWith) {
  ASSERT_TRUE(start());
  initialize();
  const std::string uri = "file://localhost/work/live/app/copperwick.hcl";
  EXPECT_EQ(open(uri, kUnit)["params"]["uri"], uri);
  const Json at = positionOf(kUnit, 3, "stage", Units::Utf16);
  Json refs =
      ask("textDocument/references", uri, at, {{"context", {{"includeDeclaration", true}}}});
  ASSERT_FALSE(refs["result"].empty());
  for (const Json& loc : refs["result"]) EXPECT_EQ(loc["uri"], uri);
  EXPECT_EQ(ask("textDocument/definition", uri, at)["result"]["uri"], uri);
  Json renamed = ask("textDocument/rename", uri, at, {{"newName", "env"}});
  EXPECT_TRUE(renamed["result"]["changes"].contains(uri)) << renamed.dump();
}

TEST_F(EditorSession, IdsAreEchoedAsSentAndNotificationsNeverAnswered) {
  ASSERT_TRUE(start());
  client().RequestWithId("init-1", "initialize", initParams(nullptr));
  std::optional<Json> init = client().ReadMessage();
  ASSERT_TRUE(init);
  EXPECT_EQ((*init)["id"], "init-1");
  open(kUri, kUnit);

  // A request sent without an id is a notification: nothing comes back for it.
  client().Send(
      Json{{"jsonrpc", "2.0"},
           {"method", "textDocument/hover"},
           {"params",
            {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 3}, {"character", 1}}}}}});
  client().RequestWithId(
      "hover-2", "textDocument/hover",
      {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 3}, {"character", 1}}}});
  std::optional<Json> hover = client().ReadMessage();
  ASSERT_TRUE(hover);
  EXPECT_EQ((*hover)["id"], "hover-2");
  client().RequestWithId(
      0, "textDocument/hover",
      {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 3}, {"character", 1}}}});
  std::optional<std::string> zero = client().ReadFrame();
  ASSERT_TRUE(zero);
  EXPECT_NE(zero->find(R"("id":0,)"), std::string::npos) << *zero;
}

TEST_F(EditorSession, HeadersOtherThanTheLengthAreIgnoredInAnyLetterCase) {
  ASSERT_TRUE(start());
  const std::string body =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
  client().SendRaw("content-length: " + std::to_string(body.size()) +
                   "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body);
  std::optional<Json> answer = client().ReadMessage();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["id"], 1);
  EXPECT_TRUE(client().Running());
}

// A unit file with `count` locals, each used once, and an accent on every line.
std::string largeUnit(int count) {
  std::string text = "locals {\n";
  for (int i = 0; i < count; ++i)
    text += "  l" + std::to_string(i) + " = \"é " + std::to_string(i) + "\"\n";
  text += "}\ninputs = {\n";
  for (int i = 0; i < count; ++i) text += "  \"ü\" = local.l" + std::to_string(i) + "\n";
  return text + "}\n";
}

TEST_F(EditorSession, LargeDocumentsOpenAndOversizedMessagesAreReadPast) {
  ASSERT_TRUE(start());
  initialize();
  const std::string text = largeUnit(2500);
  ASSERT_GT(text.size(), 64u * 1024);
  EXPECT_EQ(open(kUri, text)["params"]["diagnostics"], Json::array());
  // The last use, 5,003 lines down.
  const int line = 2500 + 3 + 2499;
  Json renamed = ask("textDocument/rename", kUri, positionOf(text, line, "l2499", Units::Utf16),
                     {{"newName", "last"}});
  EXPECT_EQ(applyEdits(text, renamed["result"]["changes"][kUri], Units::Utf16),
            replaceAll(text, "l2499", "last"));

  // One byte over the limit: read past, logged with its size, and the server goes on.
  const size_t overLimit = (64u << 20) + 1;
  client().SendRaw("Content-Length: " + std::to_string(overLimit) + "\r\n\r\n");
  client().SendRaw(std::string(overLimit, ' '));
  Json formatted = format(kUri);
  EXPECT_EQ(formatted["result"].size(), 1u);
  EXPECT_TRUE(client().Running());
  client().CloseStdin();
  EXPECT_EQ(client().Wait(), 0);
  EXPECT_NE(
      client().Stderr().find("msg=\"Skipping a message larger than the limit\" size=67108865"),
      std::string::npos)
      << client().Stderr();
}

// Every corpus file over 64 KiB: opened, and formatted as a whole.
TEST_F(EditorSession, CorpusFilesOverSixtyFourKibibytesOpen) {
  const char* env = std::getenv("CW_CORPUS");
  const fs::path root =
      env ? fs::path(env) : fs::path(CW_SOURCE_DIR) / ".." / "shared" / "corpus" / "hcl";
  std::vector<fs::path> large;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->file_size() > 64 * 1024 && it->path().extension() != ".tsv")
      large.push_back(it->path());
  }
  if (large.empty()) GTEST_SKIP() << "corpus not available at " << root;
  ASSERT_TRUE(start());
  initialize();
  for (const fs::path& file : large) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    const std::string uri = "file:///corpus/" + file.filename().string();
    EXPECT_EQ(open(uri, text)["params"]["uri"], uri);
    Json formatted = format(uri);
    ASSERT_EQ(formatted["result"].size(), 1u);
    EXPECT_EQ(slice(text, formatted["result"][0]["range"], Units::Utf16), text);
  }
}

struct LifecycleCase {
  const char* name;
  std::vector<const char*> sent;  // "shutdown" is a request, "exit" a notification
  bool closeInput;
  int status;
};

TEST(Lifecycle, ExitStatusFollowsShutdown) {
  const std::vector<LifecycleCase> cases = {
      {"shutdown, then exit", {"shutdown", "exit"}, false, 0},
      {"exit without shutdown", {"exit"}, false, 1},
      {"end of input", {}, true, 0},
      {"shutdown, then end of input", {"shutdown"}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LspClient client;
    ASSERT_TRUE(client.Start());
    for (const char* method : c.sent) {
      if (std::string_view(method) == "exit") {
        client.Send(Json{{"jsonrpc", "2.0"}, {"method", "exit"}});
        continue;
      }
      client.RequestWithId("s", method, nullptr);
      // The answer to shutdown is a null result, and it comes before the server stops.
      EXPECT_EQ(client.ReadFrame(), Frame(R"({"id":"s","jsonrpc":"2.0","result":null})"));
    }
    if (c.closeInput) client.CloseStdin();
    EXPECT_EQ(client.Wait(), c.status);
  }
}

TEST(CommandLine, VersionAndHelpAnswerAndExit) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // found on standard error
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "copperwick-ls 0.1.0\n", ""},
      {{"--help"}, 0, "Usage: copperwick-ls", ""},
      {{"--bogus"}, 2, "", "unknown argument \"--bogus\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    LspClient client;
    ServerOptions options;
    options.args = c.args;
    ASSERT_TRUE(client.Start(options));
    EXPECT_EQ(client.Wait(), c.status);  // without waiting for input
    EXPECT_EQ(client.ReadFrame(1s), std::nullopt);
    EXPECT_TRUE(client.PendingOutput().starts_with(c.out)) << client.PendingOutput();
    EXPECT_NE(client.Stderr().find(c.err), std::string::npos) << client.Stderr();
  }
}

}  // namespace
}  // namespace cw::e2e
