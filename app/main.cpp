// Process entry of the language server: settings, log, and the main loop over standard input.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dispatch.h"
#include "server/cw/state.h"
#include "server/logger/logger.h"
#include "server/rpc/framing.h"
#include "server/rpc/scanner.h"
#include "server/settings/settings.h"

namespace {

class StdoutWriter : public cw::app::ResponseWriter {
 public:
  std::optional<std::string> Write(std::string_view frame) override {
    while (!frame.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, frame.data(), frame.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::string("write /dev/stdout: ") + std::strerror(errno);
      }
      frame.remove_prefix(static_cast<size_t>(n));
    }
    return std::nullopt;
  }
};

std::ptrdiff_t readStdin(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

}  // namespace

int main() {
  // A client that closes our standard output must not kill the server: the write fails,
  // is logged, and the loop goes on until standard input ends.
  ::signal(SIGPIPE, SIG_IGN);

  cw::settings::Config config = cw::settings::Load();
  std::unique_ptr<cw::logger::Logger> log = cw::logger::NewLogger(config.logFile, config.logLevel);
  log->Info("Initializing copperwick-ls");

  cw::rpc::Scanner scanner(readStdin);
  cw::server::State state;
  StdoutWriter out;
  while (scanner.Scan()) {
    cw::rpc::DecodedMessage msg = cw::rpc::DecodeMessage(scanner.Token());
    if (msg.error) {
      log->Error("Got an error decoding message from client", "err", cw::logger::Err{*msg.error});
      continue;
    }
    cw::app::handleMessage(*log, out, state, msg.method, msg.content);
  }
  // End of input, a framing error and an oversized frame all end the server the same way.
  if (auto err = log->Close()) {
    cw::logger::LogDefault(cw::logger::kError, "Failed to close log file", "error",
                           cw::logger::Err{*err});
    return 1;
  }
  return 0;
}
