// A test client that runs the built server as a child process and speaks framed JSON-RPC
// to it, with a timeout on every wait so that a test can never hang.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace cw::e2e {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// How to start the server. Environment entries override (or, with nullopt, remove) the
// variables of the test process; CW_LS_LOG and CW_LS_LOG_LEVEL are always removed first.
struct ServerOptions {
  std::map<std::string, std::optional<std::string>> env;
  std::string binary;             // empty: the copperwick-ls built with the tests
  std::vector<std::string> args;  // command-line arguments after the program name
};

// Frames `body` as the server expects: "Content-Length: <bytes>\r\n\r\n<body>".
std::string Frame(std::string_view body);

class LspClient {
 public:
  LspClient() = default;
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;
  ~LspClient();  // kills the server if it still runs

  // Starts the server; false when it could not be started.
  bool Start(const ServerOptions& options = {});

  // Writes raw bytes to the server's standard input; false once the pipe is closed.
  bool SendRaw(std::string_view bytes);
  // Frames and sends one message.
  bool Send(const Json& message);
  // Sends a notification.
  bool Notify(std::string_view method, const Json& params);
  // Sends a request with the next numeric id and returns that id.
  int64_t Request(std::string_view method, const Json& params);
  // Sends a request with the given id (a number or a string).
  bool RequestWithId(const Json& id, std::string_view method, const Json& params);

  // The next whole frame (header included) written by the server, or nullopt when none
  // arrives within `timeout` or the server closed its output.
  std::optional<std::string> ReadFrame(std::chrono::milliseconds timeout = 30s);
  // The body of the next frame, parsed.
  std::optional<Json> ReadMessage(std::chrono::milliseconds timeout = 30s);
  // Reads messages until the response to `id`; notifications met on the way are kept in
  // `notifications` (when given).
  std::optional<Json> AwaitResponse(const Json& id, std::vector<Json>* notifications = nullptr,
                                    std::chrono::milliseconds timeout = 30s);

  // Closes the server's standard input (end of input).
  void CloseStdin();
  // Waits for the server to exit; its exit status, or nullopt (after killing it) when it
  // does not exit within `timeout` or was ended by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout = 30s);
  // True while the server has not exited.
  bool Running();
  // Everything the server wrote to standard error so far.
  std::string Stderr();
  // Bytes the server wrote to standard output that do not form a whole frame yet.
  std::string PendingOutput() const { return out_; }

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  int status_ = 0;
  int64_t nextId_ = 1;
  std::string out_;
  std::thread errReader_;
  std::mutex errMu_;
  std::string err_;
};

}  // namespace cw::e2e
