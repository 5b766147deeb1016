// A test client that runs the built server as a child process.
#include "lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The test process's own environment, copied into the map that becomes the server's environment.
extern char** environ;

namespace cw::e2e {
namespace {

// Ends the header of a frame; ReadFrame takes the first occurrence as the boundary between header
// and body.
constexpr std::string_view kSeparator = "\r\n\r\n";

// Clamps a passed deadline to 0 so that poll returns at once; a negative timeout would make poll
// wait indefinitely.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// size() counts bytes, which is what Content-Length measures, so multi-byte UTF-8 text is framed
// correctly.
std::string Frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// After SIGKILL, Wait reaps the child. The reader thread is joined before err_fd_ is closed
// because it still reads from that descriptor; the child's death closes the write end, so the read
// returns end of file.
LspClient::~LspClient() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    Wait(5s);
  }
  if (in_ >= 0) ::close(in_);
  if (out_fd_ >= 0) ::close(out_fd_);
  if (errReader_.joinable()) errReader_.join();
  if (err_fd_ >= 0) ::close(err_fd_);
}

bool LspClient::Start(const ServerOptions& options) {
  // A server that exits while we still write must fail the write, not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  // CW_SERVER_BINARY comes from the build; an explicit binary in the options replaces it.
  std::string binary = options.binary.empty() ? CW_SERVER_BINARY : options.binary;

  // Entries are keyed by name, so a later duplicate in environ replaces an earlier one, and the
  // child receives them in sorted order.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    size_t eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
  }
  // These are dropped before the options are applied, so a test can still set either one
  // explicitly through options.env.
  env.erase("CW_LS_LOG");
  env.erase("CW_LS_LOG_LEVEL");
  for (const auto& [k, v] : options.env) {
    if (v) {
      env[k] = *v;
    } else {
      env.erase(k);
    }
  }
  // envp and argv point into the buffers of envStrings, args and binary, which must stay alive
  // until the fork.
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.args;
  std::vector<char*> argv = {binary.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // With O_CLOEXEC the original pipe descriptors close at execve in the child; dup2 gives 0, 1 and
  // 2 copies without that flag, so the server keeps only its standard streams.
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return false;
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return false;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) return false;
  pid_ = ::fork();
  if (pid_ < 0) return false;
  // If execve fails the child ends with status 127, which Wait reports as a normal exit code.
  if (pid_ == 0) {
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent keeps only its own ends; the child's ends were closed above so that end of file
  // shows on the read pipes once the server exits.
  in_ = inPipe[1];
  out_fd_ = outPipe[0];
  err_fd_ = errPipe[0];
  // Standard error is drained all the time so that a chatty server never blocks on it.
  errReader_ = std::thread([this] {
    char buf[4096];
    for (;;) {
      // The loop ends at end of file (n == 0) or on any read error other than EINTR.
      ssize_t n = ::read(err_fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      // err_ is shared with Stderr on the test thread, so every append happens under errMu_.
      std::lock_guard<std::mutex> lock(errMu_);
      err_.append(buf, static_cast<size_t>(n));
    }
  });
  return true;
}

// write can accept only part of the bytes, so the rest is retried. Because SIGPIPE is ignored,
// writing after the server has closed its input fails with -1 here and returns false.
bool LspClient::SendRaw(std::string_view bytes) {
  if (in_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool LspClient::Send(const Json& message) { return SendRaw(Frame(message.dump())); }

bool LspClient::Notify(std::string_view method, const Json& params) {
  return Send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Ids start at 1 and increase per request; the result of the send is not returned, only the id.
int64_t LspClient::Request(std::string_view method, const Json& params) {
  int64_t id = nextId_++;
  RequestWithId(id, method, params);
  return id;
}

bool LspClient::RequestWithId(const Json& id, std::string_view method, const Json& params) {
  return Send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Reads whatever the server has written, up to the deadline; false at end of output or
// timeout.
bool LspClient::fill(std::chrono::steady_clock::time_point deadline) {
  // Polls once and reads once; a timeout, a poll error and end of output all return false.
  if (out_fd_ < 0) return false;
  pollfd p{out_fd_, POLLIN, 0};
  int r = ::poll(&p, 1, remainingMs(deadline));
  if (r <= 0) return false;
  char buf[65536];
  ssize_t n = ::read(out_fd_, buf, sizeof buf);
  if (n <= 0) return false;
  out_.append(buf, static_cast<size_t>(n));
  return true;
}

// A complete frame already in out_ is returned before anything more is read, and one deadline
// covers every read. Example: "Content-Length: 2\r\n\r\n{}" puts sep at 17, so total = 17 + 4 + 2
// = 23.
std::optional<std::string> LspClient::ReadFrame(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t sep = out_.find(kSeparator);
    if (sep != std::string::npos) {
      constexpr std::string_view kHeader = "Content-Length: ";
      // When the buffer does not start with the header, nullopt is returned and the bytes stay in
      // out_, where PendingOutput can still show them.
      if (out_.compare(0, kHeader.size(), kHeader) != 0) return std::nullopt;
      size_t length = std::stoul(out_.substr(kHeader.size(), sep - kHeader.size()));
      size_t total = sep + kSeparator.size() + length;
      if (out_.size() >= total) {
        std::string frame = out_.substr(0, total);
        out_.erase(0, total);
        return frame;
      }
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<Json> LspClient::ReadMessage(std::chrono::milliseconds timeout) {
  std::optional<std::string> frame = ReadFrame(timeout);
  if (!frame) return std::nullopt;
  // Parsing without exceptions: a malformed body yields a discarded Json, not nullopt.
  return Json::parse(frame->substr(frame->find(kSeparator) + kSeparator.size()), nullptr, false);
}

// Ids are compared as Json, so the number 1 and the string "1" do not match. Every other message,
// including responses to other ids, goes to `notifications` or is dropped.
std::optional<Json> LspClient::AwaitResponse(const Json& id, std::vector<Json>* notifications,
                                             std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Only the time left is passed on, so the whole wait is bounded by one timeout.
    std::optional<Json> msg = ReadMessage(std::chrono::milliseconds(remainingMs(deadline)));
    if (!msg) return std::nullopt;
    if (msg->contains("id") && (*msg)["id"] == id) return msg;
    if (notifications) notifications->push_back(*msg);
  }
}

// Safe to repeat; with in_ at -1, every later SendRaw returns false.
void LspClient::CloseStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

// waitpid is polled every 5 ms. At the deadline the child is killed and reaped with a blocking
// wait; exited_ is still set so the destructor does not kill it again.
std::optional<int> LspClient::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      break;
    }
    // r == 0 means the child still runs; EINTR just retries.
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      exited_ = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(5ms);
  }
  // A later call skips the loop and reports the status_ it stored.
  if (!WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

// A non-blocking waitpid reaps an exited child and stores its status, which a later Wait then
// reports.
bool LspClient::Running() {
  if (pid_ <= 0 || exited_) return false;
  pid_t r = ::waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) exited_ = true;
  return !exited_;
}

std::string LspClient::Stderr() {
  // After the exit the pipe reaches its end; wait for the last bytes.
  if (exited_ && errReader_.joinable()) errReader_.join();
  std::lock_guard<std::mutex> lock(errMu_);
  return err_;
}

}  // namespace cw::e2e
