// Process entry of the language server: settings, log, and the main loop over standard input.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "config/builtins_process.h"
#include "dispatch.h"
#include "platform/large_stack.h"
#include "server/cw/state.h"
#include "server/logger/logger.h"
#include "server/rpc/framing.h"
#include "server/rpc/scanner.h"
#include "server/settings/settings.h"

namespace {

class StdoutWriter : public cw::app::ResponseWriter {
 public:
  cw::Error Write(std::string_view frame) override {
    while (!frame.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, frame.data(), frame.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return cw::Error::New(std::string("write /dev/stdout: ") + std::strerror(errno));
      }
      frame.remove_prefix(static_cast<size_t>(n));
    }
    return cw::Error();
  }
};

std::ptrdiff_t readStdin(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

constexpr const char* kVersion = "0.1.0";

constexpr const char* kUsage =
    "Usage: copperwick-ls [--version | --help]\n"
    "\n"
    "Language server for Copperwick configuration files (copperwick.hcl,\n"
    "copperwick.stack.hcl, copperwick.values.hcl). An editor starts it with no\n"
    "arguments and speaks the Language Server Protocol on standard input and output.\n"
    "\n"
    "Environment:\n"
    "  CW_LS_LOG        log file (JSON lines, appended); unset: text lines on stderr\n"
    "  CW_LS_LOG_LEVEL  debug, info, warn or error, optionally with an offset (warn+1)\n"
    "  CW_LS_COMMAND_TIMEOUT  bound on programs a configuration runs (30s, 500ms, 2m)\n";

// Answers the informational options; nullopt when the server is to run.
std::optional<int> answerOption(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view arg = argv[1];
  if (arg == "--version" || arg == "-v") {
    std::printf("copperwick-ls %s\n", kVersion);
    return 0;
  }
  if (arg == "--help" || arg == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "copperwick-ls: unknown argument \"%s\"\n\n%s", argv[1], kUsage);
  return 2;
}

// The protocol loop; every analysis runs on this thread.
int serve() {
  // A client that closes our standard output must not kill the server: the write fails,
  // is logged, and the loop goes on until standard input ends.
  ::signal(SIGPIPE, SIG_IGN);

  cw::settings::Config config = cw::settings::Load();
  if (config.commandTimeout) cw::config::SetCommandTimeout(*config.commandTimeout);
  std::unique_ptr<cw::logger::Logger> log = cw::logger::NewLogger(config.logFile, config.logLevel);
  log->Info("Initializing copperwick-ls");

  cw::rpc::Scanner scanner(readStdin);
  cw::server::State state;
  cw::app::Session session;
  StdoutWriter out;
  while (!session.exitStatus && scanner.Scan()) {
    if (std::optional<uint64_t> size = scanner.Skipped()) {
      log->Error("Skipping a message larger than the limit", "size", *size, "limit",
                 cw::rpc::kMaxContentLength);
      continue;
    }
    cw::rpc::DecodedMessage msg = cw::rpc::DecodeMessage(scanner.Token());
    if (msg.error) {
      log->Error("Got an error decoding message from client", "err", cw::logger::Err{msg.error.Message()});
      continue;
    }
    cw::app::handleMessage(*log, out, state, session, msg.method, msg.content);
  }
  // Input that can no longer be framed ends the server like the end of input, but the
  // reason must be in the log: the editor only sees the process go.
  if (const std::optional<std::string>& err = scanner.Err()) {
    log->Error("Stopped reading input", "error", cw::logger::Err{*err});
  } else if (scanner.Unfinished() > 0) {
    log->Warn("Input ended inside a message", "bytes", scanner.Unfinished());
  }
  if (auto err = log->Close()) {
    cw::logger::LogDefault(cw::logger::kError, "Failed to close log file", "error",
                           cw::logger::Err{*err});
    return 1;
  }
  return session.exitStatus.value_or(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = answerOption(argc, argv)) return *status;
  int status = 0;
  cw::platform::RunWithStack(cw::platform::kEvaluationStackBytes, [&status] { status = serve(); });
  return status;
}
