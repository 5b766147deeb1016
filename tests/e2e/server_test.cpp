// End-to-end transcripts through the built server binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lsp_client.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

class Server : public testing::Test {
 protected:
  void SetUp() override {
    // The tree is <temp>/cw_e2e_<pid>_<test name>, so tests of one run never share it; remove_all
    // first clears whatever an earlier run with the same pid and test name left behind.
    dir_ =
        fs::temp_directory_path() / ("cw_e2e_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Only tests that pass this path in CW_LS_LOG get a file here, and logLines() reads it after the
  // server has exited.
  fs::path logPath() const { return dir_ / "ls.log"; }

  // Log lines of the file as "LEVEL msg key,key,..." (time, level and msg left out of keys).
  std::vector<std::string> logLines() const {
    // A log file that was never created fails to open, the first getline then fails, and the
    // result is an empty list.
    std::ifstream in(logPath());
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      // Parsing with no callback and exceptions off marks a bad line as discarded instead of
      // throwing, so one broken record shows up as an UNPARSABLE entry rather than ending the
      // test.
      Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded()) {
        out.push_back("UNPARSABLE " + line);
        continue;
      }
      std::string keys;
      // Keys are joined in the order the Json object iterates them; a record with level DEBUG, msg
      // "Received msg" and the fields method and contents gives "DEBUG Received msg
      // method,contents".
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "time" || it.key() == "level" || it.key() == "msg") continue;
        keys += (keys.empty() ? "" : ",") + it.key();
      }
      // A record with no other keys still gets the space after msg, which is why expectations such
      // as "DEBUG Initialized " end in a space.
      out.push_back(j.value("level", "") + " " + j.value("msg", "") + " " + keys);
    }
    return out;
  }

  fs::path dir_;
};

ServerOptions withEnv(std::map<std::string, std::optional<std::string>> env) {
  ServerOptions o;
  o.env = std::move(env);
  return o;
}

// The clientInfo name and version are what the server logs as the Name and Version keys of its
// Connected record.
const Json kInitParams = {{"processId", nullptr},
                          {"clientInfo", {{"name", "e2e"}, {"version", "1.0"}}},
                          {"capabilities", Json::object()}};

TEST_F(Server, InitializeAnswerIsByteForByte) {
  LspClient c;
  ASSERT_TRUE(c.Start());
  c.Send(Json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", kInitParams}});
  // Frame(...) is compared whole, so the header, the field order and the spacing must all match
  // what the server writes.
  EXPECT_EQ(
      c.ReadFrame(),
      Frame(
          R"({"result":{"capabilities":{"textDocumentSync":1,"completionProvider":{},"hoverProvider":true,"definitionProvider":true,"referencesProvider":true,"documentFormattingProvider":true,"renameProvider":{"prepareProvider":true}},"serverInfo":{"name":"copperwick-ls","version":"0.1.0"}},"id":0,"jsonrpc":"2.0"})"));
  // A second initialize is answered the same way, echoing its own id.
  int64_t id = c.Request("initialize", Json::object());
  // The second request carries an empty params object, with no capabilities or clientInfo, and is
  // still answered.
  std::optional<Json> again = c.ReadMessage();
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["id"], id);
  EXPECT_EQ((*again)["result"]["serverInfo"]["name"], "copperwick-ls");
  // Closing standard input is how these tests end the server, and status 0 is what reaching end of
  // input must give.
  c.CloseStdin();
  EXPECT_EQ(c.Wait(), 0);
}

TEST_F(Server, UnhandledMethodsGetNoAnswerAndTheServerKeepsRunning) {
  LspClient c;
  ASSERT_TRUE(c.Start(withEnv({{"CW_LS_LOG", logPath().string()}, {"CW_LS_LOG_LEVEL", "debug"}})));
  // workspace/symbol is a request the server leaves unanswered; the three notifications after it
  // get no answer by their nature.
  c.Request("workspace/symbol", Json{{"query", "x"}});
  c.Notify("initialized", Json::object());
  c.Notify("textDocument/didClose", Json{{"textDocument", {{"uri", "file:///x/copperwick.hcl"}}}});
  // The first thing written back is the answer to the request sent after them all.
  int64_t id = c.Request("initialize", kInitParams);
  // Messages are read in order, so the initialize answer coming first shows that nothing was
  // written for the earlier request.
  std::optional<Json> first = c.ReadMessage();
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["id"], id);
  EXPECT_TRUE(c.Running());
  c.CloseStdin();
  EXPECT_EQ(c.Wait(), 0);
  // Once the server has exited, no bytes remain unread, so no late answer to workspace/symbol was
  // written either.
  EXPECT_EQ(c.PendingOutput(), "");

  // Four "Received msg" records match the four messages sent, initialize included, and Connected
  // carries the two clientInfo fields of kInitParams.
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "INFO Initializing copperwick-ls ",
                            "DEBUG Received msg method,contents",
                            "DEBUG Received msg method,contents",
                            "DEBUG Received msg method,contents",
                            "DEBUG Received msg method,contents",
                            "DEBUG Connected Name,Version",
                            "DEBUG Initialized ",
                        }));
}

TEST_F(Server, EndOfInputEndsWithStatusZeroAndSaysWhyWhenCutShort) {
  struct Case {
    const char* name;
    std::string input;
    const char* logged;  // on standard error; nullptr: nothing
  };
  // In the frame case, the header "Content-Length: 40\r\n\r\n" is 22 bytes and the body
  // {"jsonrpc": is 11, which makes up the logged bytes=33; the unreadable-length text lacks a
  // closing quote because find() matches it as the start of a longer error.
  const std::vector<Case> cases = {
      {"nothing sent", "", nullptr},
      {"input ends inside a frame", "Content-Length: 40\r\n\r\n{\"jsonrpc\":",
       "level=WARN msg=\"Input ended inside a message\" bytes=33"},
      {"unreadable length", "Content-Length: x\r\n\r\n{}",
       "level=ERROR msg=\"Stopped reading input\" error=\"invalid content length"},
      {"no Content-Length", "Content-Type: text/plain\r\n\r\n{}",
       "level=ERROR msg=\"Stopped reading input\" error=\"header block without Content-Length\""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    LspClient c;
    ASSERT_TRUE(c.Start());
    c.SendRaw(k.input);
    c.CloseStdin();
    EXPECT_EQ(c.Wait(), 0);
    // ReadFrame waits one second for a frame, and nullopt shows that the server sent no reply in
    // any of the cases.
    EXPECT_EQ(c.ReadFrame(1s), std::nullopt);
    EXPECT_EQ(c.PendingOutput(), "");
    if (k.logged) {
      EXPECT_NE(c.Stderr().find(k.logged), std::string::npos) << c.Stderr();
    } else {
      // With nothing logged expected, the check is only that no WARN or ERROR line appears.
      EXPECT_EQ(c.Stderr().find("level=WARN"), std::string::npos) << c.Stderr();
      EXPECT_EQ(c.Stderr().find("level=ERROR"), std::string::npos) << c.Stderr();
    }
  }
}

TEST_F(Server, LogLevelDecidesWhichLinesAreWritten) {
  struct Case {
    const char* level;
    std::vector<std::string> want;
  };
  // "DEBUG" in capitals is accepted, while "warn" keeps only the ERROR record and drops even the
  // INFO startup line.
  const std::vector<Case> cases = {
      {"DEBUG",
       {"INFO Initializing copperwick-ls ", "DEBUG Received msg method,contents",
        "DEBUG Connected Name,Version", "DEBUG Initialized ",
        "ERROR Got an error decoding message from client err"}},
      {"warn", {"ERROR Got an error decoding message from client err"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    // Removing the file before each case means each expectation covers only the lines of that
    // case's own server.
    fs::remove(logPath());
    LspClient c;
    ASSERT_TRUE(
        c.Start(withEnv({{"CW_LS_LOG", logPath().string()}, {"CW_LS_LOG_LEVEL", k.level}})));
    c.Request("initialize", kInitParams);
    ASSERT_TRUE(c.ReadMessage());
    // A frame whose body is not JSON is logged with an err key and does not stop the server, which
    // still exits with 0 afterwards.
    c.SendRaw(Frame("{not json"));
    c.CloseStdin();
    EXPECT_EQ(c.Wait(), 0);
    EXPECT_EQ(logLines(), k.want);
    // With a log file set, nothing at all is written to standard error at either level.
    EXPECT_EQ(c.Stderr(), "");
  }
}

TEST_F(Server, WithoutLogFileTextLinesGoToStandardErrorOnly) {
  LspClient c;
  // "verbose" is not a level name the server accepts.
  ASSERT_TRUE(c.Start(withEnv({{"CW_LS_LOG_LEVEL", "verbose"}})));
  int64_t id = c.Request("initialize", kInitParams);
  // The initialize answer is consumed here, so the later ReadFrame that expects nothing checks
  // only for an answer to workspace/symbol.
  ASSERT_TRUE(c.AwaitResponse(id));
  c.Request("workspace/symbol", Json{{"query", "x"}});
  c.CloseStdin();
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(c.ReadFrame(1s), std::nullopt);
  EXPECT_EQ(c.PendingOutput(), "");
  std::string err = c.Stderr();
  // A bad level is reported and INFO is kept: the info line shows, the debug lines do not.
  EXPECT_NE(err.find(" ERROR Failed to parse log level error="), std::string::npos) << err;
  // The quote is followed directly by the line break, so this record carries no keys after msg.
  EXPECT_NE(err.find("level=INFO msg=\"Initializing copperwick-ls\"\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("Received msg"), std::string::npos) << err;
}

TEST_F(Server, UnopenableLogFileExitsWithStatusOneBeforeAnyTraffic) {
  // dir_ is a directory and cannot be opened as a log file, and the second path's parent folders
  // do not exist and are not made for it.
  for (const fs::path& p : {dir_, dir_ / "no" / "such" / "dir.log"}) {
    SCOPED_TRACE(p.string());
    LspClient c;
    ASSERT_TRUE(c.Start(withEnv({{"CW_LS_LOG", p.string()}})));
    // Standard input stays open here, so status 1 comes from the server stopping on its own at
    // startup.
    EXPECT_EQ(c.Wait(), 1);
    EXPECT_EQ(c.ReadFrame(1s), std::nullopt);
    EXPECT_EQ(c.PendingOutput(), "");
    EXPECT_NE(c.Stderr().find(" ERROR Failed to open log file error="), std::string::npos)
        << c.Stderr();
  }
}

TEST_F(Server, DocumentNotificationsPublishOneDiagnosticsListPerText) {
  LspClient c;
  ASSERT_TRUE(c.Start());
  // No initialize comes before this, so the server handles document notifications before any
  // handshake.
  c.Notify("textDocument/didOpen", {{"textDocument",
                                     {{"uri", "file:///tmp/unit/notes.txt"},
                                      {"languageId", "plaintext"},
                                      {"version", 1},
                                      {"text", "not hcl at all {"}}}});
  // This notification puts jsonrpc first, whereas the initialize answer above ends with it; the
  // byte-for-byte checks hold both orders fixed.
  EXPECT_EQ(
      c.ReadFrame(),
      Frame(
          R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///tmp/unit/notes.txt","diagnostics":[]}})"));
  // A URI that names no file must not stop the loop; two entries publish twice.
  c.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", "untitled:Untitled-1"}, {"version", 2}}},
            {"contentChanges", Json::array({Json{{"text", "a"}}, Json{{"text", "b"}}})}});
  for (int i = 0; i < 2; ++i) {
    std::optional<Json> n = c.ReadMessage();
    ASSERT_TRUE(n);
    EXPECT_EQ((*n)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*n)["params"]["uri"], "untitled:Untitled-1");
  }
  // An answer to initialize after the two notifications shows the loop went on past the untitled
  // URI.
  int64_t id = c.Request("initialize", kInitParams);
  EXPECT_TRUE(c.AwaitResponse(id));
  c.CloseStdin();
  EXPECT_EQ(c.Wait(), 0);
}

}  // namespace
}  // namespace cw::e2e
