// The dispatch table driven in-process: which lines are logged, at which level and with which
// keys, and how many frames go back for each method.
#include "dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/logger/format.h"

namespace cw::app {
namespace {

using Json = nlohmann::ordered_json;

// Stores each record as the server's own JSON line layout, parsed back, so the tests can read its
// keys; it reports kDebug as its level and has no sink.
class RecordingLogger : public logger::Logger {
 public:
  std::vector<Json> records;
  std::optional<std::string> Close() override { return std::nullopt; }
  logger::LogLevel Level() const override { return logger::kDebug; }
  logger::Sink* Writer() override { return nullptr; }
  void Write(logger::LogLevel level, std::string_view msg,
             std::span<const logger::Attr> attrs) override {
    // The empty first argument gives FormatJsonLine no preset attributes. Parsing into
    // ordered_json keeps the keys in written order, which dispatchLines relies on when it lists
    // them.
    records.push_back(Json::parse(logger::FormatJsonLine({}, level, msg, attrs)));
  }
};

// Keeps every frame written in order. With `fail` set each Write returns an error and stores
// nothing, which is how FailedWriteIsLoggedAndNotRetried makes the answer fail.
class RecordingWriter : public ResponseWriter {
 public:
  std::vector<std::string> frames;
  bool fail = false;
  Error Write(std::string_view frame) override {
    if (fail) return Error::New("write /dev/stdout: broken pipe");
    frames.emplace_back(frame);
    return Error();
  }
};

// The messages of the dispatch table; lines the document state logs are left out.
const std::set<std::string> kDispatchMessages = {"Received msg",
                                                 "Connected",
                                                 "Initialized",
                                                 "Opened",
                                                 "Document opened",
                                                 "Changed",
                                                 "Change",
                                                 "Document changed",
                                                 "Hover",
                                                 "Definition",
                                                 "Completion",
                                                 "Completion response",
                                                 "Formatting",
                                                 "References",
                                                 "Prepare rename",
                                                 "Rename",
                                                 "Failed to write response",
                                                 "Dropping request without an id",
                                                 "Shutdown requested",
                                                 "Exit requested",
                                                 "Failed to parse initialize request",
                                                 "Failed to parse didOpen request",
                                                 "Failed to parse didChange request",
                                                 "Failed to parse hover request",
                                                 "Failed to parse definition request",
                                                 "Failed to parse completion request",
                                                 "Failed to parse format request",
                                                 "Failed to parse references request",
                                                 "Failed to parse prepare rename request",
                                                 "Failed to parse rename request",
                                                 "Failed to handle message"};

// "LEVEL msg key,key" for every dispatch line.
std::vector<std::string> dispatchLines(const RecordingLogger& log) {
  // Records whose msg is not in kDispatchMessages are skipped. Every other key besides time, level
  // and msg is joined with commas in record order. For example, a record with level "DEBUG", msg
  // "Hover", then URI and Position becomes "DEBUG Hover URI,Position".
  std::vector<std::string> out;
  for (const Json& r : log.records) {
    std::string msg = r["msg"];
    if (!kDispatchMessages.count(msg)) continue;
    std::string keys;
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (it.key() == "time" || it.key() == "level" || it.key() == "msg") continue;
      keys += (keys.empty() ? "" : ",") + it.key();
    }
    out.push_back(r["level"].get<std::string>() + " " + msg + (keys.empty() ? "" : " " + keys));
  }
  return out;
}

// `lines` lists the dispatch lines expected after the first "Received msg" line, and `frames` is
// how many frames the writer must have received.
struct Case {
  const char* name;
  const char* method;
  std::string body;
  std::vector<std::string> lines;  // after "DEBUG Received msg method,contents"
  size_t frames;
};

// The params fragment shared by the position-based requests, without the outer braces; request()
// adds them.
const char* kPos =
    R"("textDocument":{"uri":"file:///w/copperwick.hcl"},"position":{"line":0,"character":1})";

// The id is pasted in unquoted, so callers can pass ids that are not numbers or strings ("{}",
// "[2]", "null", "true"). For example, request("textDocument/hover", "2", kPos) gives
// {"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{...kPos...}}.
std::string request(const char* method, const std::string& id, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + R"(","params":{)" + params +
         "}}";
}

TEST(Dispatch, EachMethodLogsItsLinesAndWritesItsAnswer) {
  const std::string open =
      R"("textDocument":{"uri":"file:///w/copperwick.hcl","languageId":"hcl","version":1,"text":"x = 1\n"})";
  const std::string badOpen = R"("textDocument":{"uri":"file:///w/copperwick.hcl","version":"1"})";
  const std::string change =
      R"("textDocument":{"uri":"file:///w/copperwick.hcl","version":2},"contentChanges":[{"text":"a = 1\n"},{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},"text":"b"}])";
  const std::string refs = std::string(kPos) + R"(,"context":{"includeDeclaration":true})";
  const std::string renameParams = std::string(kPos) + R"(,"newName":"n")";
  // A request that fails to decode logs its error and then still logs the handler's own lines and
  // answers once; for hover that error is logged at DEBUG rather than ERROR. didOpen writes one
  // frame, a didChange with two entries writes two and logs one Change line per entry, and a
  // didChange that fails to decode writes none. Unknown and wrongly cased methods log nothing
  // beyond "Received msg" and write nothing, as does exit apart from its status line.
  const std::vector<Case> cases = {
      {"initialize",
       "initialize",
       request("initialize", "1", R"("clientInfo":{"name":"e","version":"1"})"),
       {"DEBUG Connected Name,Version", "DEBUG Initialized"},
       1},
      {"initialize without client info",
       "initialize",
       request("initialize", "1", ""),
       {"DEBUG Connected Name,Version", "DEBUG Initialized"},
       1},
      {"initialize with an id that is neither a number nor a string",
       "initialize",
       request("initialize", "{}", ""),
       {"ERROR Failed to parse initialize request err", "DEBUG Connected Name,Version",
        "DEBUG Initialized"},
       1},
      {"didOpen",
       "textDocument/didOpen",
       request("textDocument/didOpen", "null", open),
       {"DEBUG Opened URI,LanguageID,Version,Text", "DEBUG Document opened URI"},
       1},
      {"didOpen that fails to decode",
       "textDocument/didOpen",
       request("textDocument/didOpen", "null", badOpen),
       {"ERROR Failed to parse didOpen request error", "DEBUG Opened URI,LanguageID,Version,Text",
        "DEBUG Document opened URI"},
       1},
      {"didChange with two entries",
       "textDocument/didChange",
       request("textDocument/didChange", "null", change),
       {"DEBUG Changed URI,Changes", "DEBUG Change Range,Text", "DEBUG Change Range,Text",
        "DEBUG Document changed URI"},
       2},
      {"didChange that fails to decode",
       "textDocument/didChange",
       request("textDocument/didChange", "null", R"("contentChanges":{})"),
       {"ERROR Failed to parse didChange request error", "DEBUG Changed URI,Changes",
        "DEBUG Document changed URI"},
       0},
      {"hover",
       "textDocument/hover",
       request("textDocument/hover", "2", kPos),
       {"DEBUG Hover URI,Position"},
       1},
      {"hover that fails to decode logs at debug",
       "textDocument/hover",
       request("textDocument/hover", "[2]", kPos),
       {"DEBUG Failed to parse hover request error", "DEBUG Hover URI,Position"},
       1},
      {"definition",
       "textDocument/definition",
       request("textDocument/definition", "3", kPos),
       {"DEBUG Definition URI,Position"},
       1},
      {"definition that fails to decode",
       "textDocument/definition",
       request("textDocument/definition", "[]", kPos),
       {"ERROR Failed to parse definition request error", "DEBUG Definition URI,Position"},
       1},
      {"completion",
       "textDocument/completion",
       request("textDocument/completion", "4", kPos),
       {"DEBUG Completion URI,Position", "DEBUG Completion response Response"},
       1},
      {"completion that fails to decode",
       "textDocument/completion",
       request("textDocument/completion", "false", kPos),
       {"ERROR Failed to parse completion request error", "DEBUG Completion URI,Position",
        "DEBUG Completion response Response"},
       1},
      {"formatting",
       "textDocument/formatting",
       request("textDocument/formatting", "5",
               R"("textDocument":{"uri":"file:///w/copperwick.hcl"},"options":{"tabSize":2})"),
       {"DEBUG Formatting URI"},
       1},
      {"formatting that fails to decode",
       "textDocument/formatting",
       request("textDocument/formatting", "5", R"("options":{"tabSize":-2})"),
       {"ERROR Failed to parse format request error", "DEBUG Formatting URI"},
       1},
      {"references",
       "textDocument/references",
       request("textDocument/references", "6", refs),
       {"DEBUG References URI,Position,IncludeDeclaration"},
       1},
      {"references that fail to decode",
       "textDocument/references",
       request("textDocument/references", "6", R"("context":{"includeDeclaration":"yes"})"),
       {"ERROR Failed to parse references request error",
        "DEBUG References URI,Position,IncludeDeclaration"},
       1},
      {"prepareRename",
       "textDocument/prepareRename",
       request("textDocument/prepareRename", "7", kPos),
       {"DEBUG Prepare rename URI,Position"},
       1},
      {"prepareRename that fails to decode",
       "textDocument/prepareRename",
       request("textDocument/prepareRename", "true", kPos),
       {"ERROR Failed to parse prepare rename request error", "DEBUG Prepare rename URI,Position"},
       1},
      {"rename",
       "textDocument/rename",
       request("textDocument/rename", "8", renameParams),
       {"DEBUG Rename URI,Position,NewName"},
       1},
      {"rename that fails to decode",
       "textDocument/rename",
       request("textDocument/rename", "8", R"("newName":1)"),
       {"ERROR Failed to parse rename request error", "DEBUG Rename URI,Position,NewName"},
       1},
      {"unknown request",
       "workspace/symbol",
       request("workspace/symbol", "9", R"("query":"")"),
       {},
       0},
      {"method names are case-sensitive", "Initialize", request("Initialize", "9", ""), {}, 0},
      {"request without an id is not answered",
       "textDocument/hover",
       R"({"jsonrpc":"2.0","method":"textDocument/hover","params":{)" + std::string(kPos) + "}}",
       {"DEBUG Dropping request without an id method"},
       0},
      {"shutdown",
       "shutdown",
       R"({"jsonrpc":"2.0","id":10,"method":"shutdown"})",
       {"DEBUG Shutdown requested"},
       1},
      {"exit", "exit", R"({"jsonrpc":"2.0","method":"exit"})", {"DEBUG Exit requested status"}, 0},
  };
  // Each case gets a fresh logger, writer, state and session, so no document or shutdown flag
  // carries over from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLogger log;
    RecordingWriter out;
    server::State state;
    Session session;
    handleMessage(log, out, state, session, c.method, c.body);
    // Every message first logs "Received msg" with the method and the raw body, whatever happens
    // afterwards.
    std::vector<std::string> want = {"DEBUG Received msg method,contents"};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(dispatchLines(log), want);
    EXPECT_EQ(out.frames.size(), c.frames);
    ASSERT_FALSE(log.records.empty());
    // The first record's `contents` is the body exactly as passed in, even when it fails to
    // decode.
    EXPECT_EQ(log.records[0]["contents"], c.body);
  }
}

// Covers the string id "x": the answer frame must close with the result, then the id as sent, then
// jsonrpc, in that key order.
TEST(Dispatch, LoggedValuesAndAnswersFollowTheRequest) {
  RecordingLogger log;
  RecordingWriter out;
  server::State state;
  Session session;
  const std::string body =
      R"({"jsonrpc":"2.0","id":"x","method":"initialize","params":{"clientInfo":{"name":"nvim","version":"0.9.5"}}})";
  handleMessage(log, out, state, session, "initialize", body);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_NE(out.frames[0].find(R"(},"id":"x","jsonrpc":"2.0"})"), std::string::npos)
      << out.frames[0];
  // A string id is a valid id: no decoding failure is logged.
  ASSERT_EQ(log.records.size(), 3u);
  // Exactly three records were logged: Received msg, Connected with clientInfo's name and version,
  // and Initialized.
  EXPECT_EQ(log.records[0]["method"], "initialize");
  EXPECT_EQ(log.records[1]["Name"], "nvim");
  EXPECT_EQ(log.records[1]["Version"], "0.9.5");

  // A new logger but the same state and session, so only the hover's records are searched, and
  // Position must be logged as an object with line before character.
  RecordingLogger log2;
  handleMessage(log2, out, state, session, "textDocument/hover",
                request("textDocument/hover", "2", kPos));
  bool found = false;
  for (const Json& r : log2.records) {
    if (r["msg"] == "Hover") {
      found = true;
      EXPECT_EQ(r["URI"], "file:///w/copperwick.hcl");
      EXPECT_EQ(r["Position"].dump(), R"({"line":0,"character":1})");
    }
  }
  EXPECT_TRUE(found);
}

// Ids are echoed in their own JSON type and digits. The largest 64-bit unsigned value comes back
// digit for digit, and `true`, which is neither a number nor a string, is still answered, with a
// null id.
TEST(Dispatch, AnswersEchoTheIdAsTheClientWroteIt) {
  struct Case {
    const char* id;
    const char* echoed;
  };
  const std::vector<Case> cases = {
      {"7", R"("id":7,)"},
      {"0", R"("id":0,)"},
      {R"("req-7")", R"("id":"req-7",)"},
      {R"("")", R"("id":"",)"},
      {"18446744073709551615", R"("id":18446744073709551615,)"},
      {"null", R"("id":null,)"},
      {"true", R"("id":null,)"},  // not an id JSON-RPC allows: answered, with a null id
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RecordingLogger log;
    RecordingWriter out;
    server::State state;
    Session session;
    handleMessage(log, out, state, session, "textDocument/hover",
                  request("textDocument/hover", c.id, kPos));
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_NE(out.frames[0].find(c.echoed), std::string::npos) << out.frames[0];
  }
}

// exitStatus is 0 when shutdown came before exit and 1 for exit alone; it stays empty until exit
// arrives. A request handled between shutdown and exit does not clear the shutdown.
TEST(Dispatch, ExitStatusTellsWhetherShutdownCameFirst) {
  struct Case {
    const char* name;
    std::vector<const char*> methods;
    std::optional<int> status;
  };
  const std::vector<Case> cases = {
      {"shutdown then exit", {"shutdown", "exit"}, 0},
      {"exit alone", {"exit"}, 1},
      {"shutdown alone keeps running", {"shutdown"}, std::nullopt},
      {"requests after shutdown do not undo it", {"shutdown", "initialize", "exit"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLogger log;
    RecordingWriter out;
    server::State state;
    Session session;
    // Every message is sent with id 1 and empty params, including exit, and all of them share one
    // session.
    for (const char* m : c.methods) handleMessage(log, out, state, session, m, request(m, "1", ""));
    EXPECT_EQ(session.exitStatus, c.status);
  }
}

TEST(Dispatch, FailedWriteIsLoggedAndNotRetried) {
  RecordingLogger log;
  RecordingWriter out;
  out.fail = true;
  server::State state;
  Session session;
  handleMessage(log, out, state, session, "initialize", request("initialize", "1", ""));
  // The failed write is logged once, between Connected and Initialized, and the answer is not
  // tried again; since `fail` is set, no frame is stored either.
  EXPECT_EQ(dispatchLines(log), (std::vector<std::string>{
                                    "DEBUG Received msg method,contents",
                                    "DEBUG Connected Name,Version",
                                    "ERROR Failed to write response error",
                                    "DEBUG Initialized",
                                }));
}

// A hover method whose handler fails in the way `fail` does, answering the empty hover.
Method failingHover(std::function<Answer<lsp::HoverResponse>()> fail) {
  // The four parts are the method name, the message logged when decoding fails, the handler, and
  // the fallback that builds the empty hover for the request's id. The test below shows the
  // fallback frame is what gets written when the handler throws or returns an Error.
  return Serve(RequestMethod<lsp::HoverRequest, lsp::HoverResponse>{
      "textDocument/hover",
      {"Failed to parse hover request"},
      [fail](Context&, const lsp::HoverRequest&) { return fail(); },
      [](Context&, const lsp::HoverRequest& req) {
        return lsp::HoverResponse{lsp::ResponseTo(*req.id), lsp::HoverResult{}};
      }});
}

// A standard exception is logged with its what() text, any other thrown value as "unknown
// exception", and a returned Error with its message. In every case the frame written must match,
// byte for byte, what the standard table answers for a hover on a document that is not open.
TEST(Dispatch, AFailingHandlerStillAnswersWithTheEmptyResult) {
  struct Case {
    const char* name;
    std::function<Answer<lsp::HoverResponse>()> fail;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"standard exception",
       []() -> Answer<lsp::HoverResponse> { throw std::runtime_error("index out of range"); },
       "index out of range"},
      {"any other exception", []() -> Answer<lsp::HoverResponse> { throw 42; },
       "unknown exception"},
      {"error value", []() -> Answer<lsp::HoverResponse> { return Error::New("no store"); },
       "no store"},
  };
  // What the standard table answers for a document that is not open: the empty hover.
  RecordingLogger standardLog;
  RecordingWriter standard;
  server::State standardState;
  Session standardSession;
  // Called without a table argument, so the standard table answers; the state holds no open
  // document.
  handleMessage(standardLog, standard, standardState, standardSession, "textDocument/hover",
                request("textDocument/hover", "\"h\"", kPos));
  ASSERT_EQ(standard.frames.size(), 1u);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLogger log;
    RecordingWriter out;
    server::State state;
    Session session;
    // A table holding only the failing hover replaces the standard one for this call.
    const MethodTable table = {failingHover(c.fail)};
    handleMessage(log, out, state, session, "textDocument/hover",
                  request("textDocument/hover", "\"h\"", kPos), table);
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.frames[0], standard.frames[0]);
    EXPECT_EQ(dispatchLines(log), (std::vector<std::string>{
                                      "DEBUG Received msg method,contents",
                                      "ERROR Failed to handle message method,error",
                                  }));
    // The failure line is the last record and carries the method name and the failure text.
    EXPECT_EQ(log.records.back()["error"], c.logged);
    EXPECT_EQ(log.records.back()["method"], "textDocument/hover");

    // The same failure for a request without an id: logged by the drop, nothing written.
    RecordingWriter none;
    // The same logger is reused, but the writer is new, so its frames come only from this request.
    handleMessage(log, none, state, session, "textDocument/hover",
                  R"({"jsonrpc":"2.0","method":"textDocument/hover","params":{)" +
                      std::string(kPos) + "}}",
                  table);
    EXPECT_TRUE(none.frames.empty());
  }
}

TEST(Dispatch, AFailingNotificationIsLoggedAndNotAnswered) {
  RecordingLogger log;
  RecordingWriter out;
  server::State state;
  Session session;
  // The handler is declared to return an Error but throws instead, so the failure goes down the
  // exception path for a notification.
  const MethodTable table = {Serve(NotificationMethod<lsp::DidOpenTextDocumentNotification>{
      "textDocument/didOpen",
      {"Failed to parse didOpen request"},
      [](Context&, const lsp::DidOpenTextDocumentNotification&) -> Error {
        throw std::runtime_error("analysis failed");
      }})};
  // The id is null, and the test expects no frame to be written after the failure.
  handleMessage(log, out, state, session, "textDocument/didOpen",
                request("textDocument/didOpen", "null", ""), table);
  EXPECT_TRUE(out.frames.empty());
  EXPECT_EQ(dispatchLines(log), (std::vector<std::string>{
                                    "DEBUG Received msg method,contents",
                                    "ERROR Failed to handle message method,error",
                                }));
}

}  // namespace
}  // namespace cw::app
