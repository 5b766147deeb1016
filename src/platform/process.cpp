// Child processes through posix_spawn, with both pipes drained by poll and the deadline enforced on
// the process group.
#include "platform/process.h"

#include <cstring>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#endif

namespace cw::platform {
namespace {

std::string sizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + "s";
  return std::to_string(d.count()) + "ms";
}

// What of a failing command's standard error goes into its message: the
// text without surrounding white space, cut so a chatty program cannot make
// a diagnostic pages long.
std::string stderrExcerpt(std::string_view text) {
  constexpr size_t kMax = 2048;
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(" \t\r\n");
  text = text.substr(b, e - b + 1);
  if (text.size() <= kMax) return std::string(text);
  return std::string(text.substr(0, kMax)) + "...";
}

std::string commandLineOf(const ProcessSpec& spec) {
  std::string line = spec.program;
  for (const std::string& a : spec.args) line += " " + a;
  return line;
}

std::shared_ptr<ProcessError> newError(const ProcessSpec& spec, ProcessFailure kind) {
  auto e = std::make_shared<ProcessError>();
  e->failure = kind;
  e->commandLine = commandLineOf(spec);
  return e;
}

Error failure(const ProcessSpec& spec, ProcessFailure kind, std::string reason) {
  auto e = newError(spec, kind);
  e->reason = std::move(reason);
  return Error(e);
}

}  // namespace

std::string ProcessError::Message() const {
  const std::string quoted = "\"" + commandLine + "\"";
  switch (failure) {
    case ProcessFailure::NotFound:
    case ProcessFailure::StartFailed:
      return "cannot run " + quoted + ": " + reason;
    case ProcessFailure::ExitStatus: {
      std::string m = "command " + quoted + " exited with status " + std::to_string(exitCode);
      if (!stderrText.empty()) m += ": " + stderrText;
      return m;
    }
    case ProcessFailure::Signaled:
      return "command " + quoted + " was ended by signal " + std::to_string(signal);
    case ProcessFailure::TimedOut:
      return "command " + quoted + " ran longer than " + durationText(timeout) + " and was killed";
    case ProcessFailure::OutputTooLarge:
      return "command " + quoted + " wrote more than " + sizeText(limit) + " to " + stream +
             " and was killed; only the first " + sizeText(limit) + " were kept";
  }
  return "command " + quoted + " failed";
}

#ifdef _WIN32

std::optional<std::string> LookPath(std::string_view) { return std::nullopt; }

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult r;
  r.error = failure(spec, ProcessFailure::StartFailed,
                    "running programs is not supported on this platform yet");
  return r;
}

#else

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string systemReason(int err) {
  std::string r = std::strerror(err);
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z') r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

// The file actions and attributes of one spawn, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool actionsReady = false, attrReady = false;
  ~SpawnSetup() {
    if (actionsReady) posix_spawn_file_actions_destroy(&actions);
    if (attrReady) posix_spawnattr_destroy(&attr);
  }
};

struct Pipe {
  int read = -1, write = -1;
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The direct child's end, however the run ends.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (!reaped_) {
      KillGroup();
      Reap(true);
    }
  }
  pid_t Pid() const { return pid_; }
  bool Reaped() const { return reaped_; }
  int Status() const { return status_; }
  // Collects the child's status; true once it has ended.
  bool Reap(bool block) {
    if (reaped_) return true;
    for (;;) {
      pid_t r = ::waitpid(pid_, &status_, block ? 0 : WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        return true;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {  // Nothing left to wait for: count it as ended.
        reaped_ = true;
        status_ = 0;
        return true;
      }
      return false;
    }
  }
  // The group outlives its leader while a member is alive, and its id is
  // not reused meanwhile, so this never reaches an unrelated process.
  void KillGroup() const { ::kill(-pid_, SIGKILL); }

 private:
  pid_t pid_;
  int status_ = 0;
  bool reaped_ = false;
};

// How long members of the child's group may keep the pipes open after the
// child itself ended (a program that left a background job writing).
constexpr std::chrono::milliseconds kLingerAfterExit{200};
// How often a quiet child is checked for having ended when the system
// cannot report it through a descriptor.
constexpr int kPollTickMs = 5;

// A descriptor that polls readable once the process `pid` has ended; -1
// where the system has none.
int openExitFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

// The search path as the process started with it. Read once, before any
// thread runs: the environment may be changed later under a lock that
// this module does not take, and reading it meanwhile would race.
const std::string kStartupPath = [] {
  const char* path = std::getenv("PATH");
  return std::string(path ? path : "");
}();

}  // namespace

std::optional<std::string> LookPath(std::string_view program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) return std::string(program);
  std::string_view dirs = kStartupPath;
  while (true) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty element would mean the current directory; a configuration's
    // command must not pick up a program lying in the editor's directory.
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(program);
      if (isExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

namespace {

// Why the program cannot be started, or no error; `resolved` receives the
// program's path.
Error checkStartable(const ProcessSpec& spec, std::string& resolved) {
  // The system takes C strings: a NUL byte would silently cut a word short.
  auto hasNul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (hasNul(spec.program) || std::any_of(spec.args.begin(), spec.args.end(), hasNul) ||
      std::any_of(spec.env.begin(), spec.env.end(), hasNul)) {
    return failure(spec, ProcessFailure::StartFailed,
                   "a NUL byte in the program, an argument or the environment");
  }
  std::optional<std::string> found = LookPath(spec.program);
  if (!found) {
    return failure(
        spec, ProcessFailure::NotFound,
        spec.program.empty() ? "empty program name" : "executable file not found on PATH");
  }
  resolved = std::move(*found);
  if (spec.dir.empty()) return {};
  struct stat st;
  if (::stat(spec.dir.c_str(), &st) != 0) {
    return failure(spec, ProcessFailure::StartFailed,
                   "chdir " + spec.dir + ": " + systemReason(errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    return failure(spec, ProcessFailure::StartFailed, "chdir " + spec.dir + ": not a directory");
  }
  return {};
}

// The child's standard pipes, closed on every way out.
struct StdPipes {
  Pipe in, out, err;  // `in` stays closed when the child reads the null device
  ~StdPipes() {
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write})
      closeFd(*fd);
  }
  // 0, or the errno of the failed pipe2.
  int Open(bool withInput) {
    int fds[2];
    if (withInput) {
      if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
      in = {fds[0], fds[1]};
    }
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    out = {fds[0], fds[1]};
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    err = {fds[0], fds[1]};
    return 0;
  }
};

// Starts the program with the pipes as its outputs, the input pipe or the
// null device as its input, nothing else inherited, default signal
// handling, in a new process group. Returns 0 and the child's id, or the
// error number.
int spawnChild(const ProcessSpec& spec, const std::string& resolved, const StdPipes& pipes,
               pid_t& pid) {
  SpawnSetup setup;
  setup.actionsReady = posix_spawn_file_actions_init(&setup.actions) == 0;
  setup.attrReady = posix_spawnattr_init(&setup.attr) == 0;
  int rc = setup.actionsReady && setup.attrReady ? 0 : ENOMEM;
  if (rc == 0) {
    rc = pipes.in.read >= 0
             ? posix_spawn_file_actions_adddup2(&setup.actions, pipes.in.read, 0)
             : posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, pipes.out.write, 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, pipes.err.write, 2);
  // Descriptors opened elsewhere in this process without close-on-exec
  // (the log file, an editor's pipes) must not reach the program.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (rc == 0 && !spec.dir.empty())
    rc = posix_spawn_file_actions_addchdir_np(&setup.actions, spec.dir.c_str());
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  if (rc == 0)
    rc = posix_spawnattr_setflags(
        &setup.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&setup.attr, 0);
  // The server ignores SIGPIPE; a program must get it as usual.
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attr, &none);
  if (rc != 0) return rc;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  return posix_spawn(&pid, resolved.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
}

// One output stream being captured.
struct Stream {
  int* fd;
  std::string* text;
  const char* name;
};

// Reads what the stream holds now, closing it at its end. False when the
// stream went past `limit` (its text is cut there).
bool drainStream(Stream& s, size_t limit) {
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(*s.fd, buf, sizeof buf);
    if (got > 0) {
      size_t room = limit - s.text->size();
      if (static_cast<size_t>(got) > room) {
        s.text->append(buf, room);
        return false;
      }
      s.text->append(buf, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    closeFd(*s.fd);  // end of stream, or an error that ends it
    return true;
  }
}

// The child's input still to be written.
struct Input {
  int* fd;
  std::string_view rest;
};

// Writes what the pipe takes now without blocking, closing it once all is
// written or the child no longer reads. SIGPIPE is held back on this thread
// meanwhile, so a child that closed its input makes the write fail instead
// of ending this process; a SIGPIPE raised here is consumed, one that was
// already pending is left alone.
void feedInput(Input& in) {
  sigset_t pipeSet, oldMask, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  bool broken = false;
  while (!in.rest.empty()) {
    ssize_t n = ::write(*in.fd, in.rest.data(), std::min<size_t>(in.rest.size(), 65536));
    if (n > 0) {
      in.rest.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    broken = true;  // EPIPE, or an error that ends the input just the same
    break;
  }
  if (broken && !wasPending) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  if (broken || in.rest.empty()) closeFd(*in.fd);
}

// What stopped a run early, with the stream that overflowed.
struct Stop {
  ProcessFailure failure;
  std::string stream;
};

// Feeds the input and captures both streams until they end and the child
// has ended, or the deadline passes, or a stream overflows.
std::optional<Stop> collect(const ProcessSpec& spec, Child& child, StdPipes& pipes,
                            ProcessResult& result) {
  using Clock = std::chrono::steady_clock;
  const bool bounded = spec.timeout.count() > 0;
  const Clock::time_point deadline =
      Clock::now() + (bounded ? spec.timeout : std::chrono::milliseconds(0));
  std::optional<Clock::time_point> lingerUntil;
  // Becomes readable when the child ends, so that waiting for the pipes and
  // for the exit is one poll; without it a quiet child is checked on a tick.
  struct ExitFd {
    int fd;
    ~ExitFd() { closeFd(fd); }
  } exitFd{openExitFd(child.Pid())};
  Stream streams[2] = {{&pipes.out.read, &result.out, "standard output"},
                       {&pipes.err.read, &result.err, "standard error"}};
  Input input{&pipes.in.write, spec.input ? std::string_view(*spec.input) : std::string_view()};
  auto pipesOpen = [&] { return pipes.out.read >= 0 || pipes.err.read >= 0; };
  auto msUntil = [](Clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
    return left < 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
  };
  auto shorter = [](int wait, int other) { return wait < 0 ? other : std::min(wait, other); };

  while (pipesOpen() || !child.Reaped()) {
    if (bounded && Clock::now() >= deadline) return Stop{ProcessFailure::TimedOut, ""};
    if (lingerUntil && Clock::now() >= *lingerUntil) {
      // What is left of the group only keeps the pipes open; the command
      // itself is done and its output complete as far as it wrote it.
      child.KillGroup();
      return std::nullopt;
    }
    pollfd pfds[4];
    Stream* polled[2];
    nfds_t n = 0;
    for (Stream& s : streams) {
      if (*s.fd < 0) continue;
      polled[n] = &s;
      pfds[n++] = {*s.fd, POLLIN, 0};
    }
    const nfds_t pipeCount = n;
    // Once the child ended nobody reads its input any more.
    const bool feeding = *input.fd >= 0 && !child.Reaped();
    const nfds_t inputAt = n;
    if (feeding) pfds[n++] = {*input.fd, POLLOUT, 0};
    if (exitFd.fd >= 0 && !child.Reaped()) pfds[n++] = {exitFd.fd, POLLIN, 0};
    int wait = -1;
    if (bounded) wait = msUntil(deadline);
    if (lingerUntil) wait = shorter(wait, msUntil(*lingerUntil));
    if (exitFd.fd < 0 && !child.Reaped()) wait = shorter(wait, kPollTickMs);
    int ready = ::poll(pfds, n, wait);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    for (nfds_t i = 0; ready > 0 && i < pipeCount; ++i) {
      if (pfds[i].revents != 0 && !drainStream(*polled[i], spec.maxOutputBytes)) {
        return Stop{ProcessFailure::OutputTooLarge, polled[i]->name};
      }
    }
    if (feeding && ready > 0 && pfds[inputAt].revents != 0) feedInput(input);
    if (!child.Reaped() && child.Reap(false) && pipesOpen()) {
      lingerUntil = Clock::now() + kLingerAfterExit;
    }
  }
  return std::nullopt;
}

// The error for how the child ended; none for a zero exit status.
Error endError(const ProcessSpec& spec, int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
    if (result.exitCode == 0) return {};
    auto e = newError(spec, ProcessFailure::ExitStatus);
    e->exitCode = result.exitCode;
    e->stderrText = stderrExcerpt(result.err);
    return Error(e);
  }
  if (WIFSIGNALED(status)) {
    auto e = newError(spec, ProcessFailure::Signaled);
    e->signal = WTERMSIG(status);
    return Error(e);
  }
  return {};
}

}  // namespace

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult result;
  std::string resolved;
  if ((result.error = checkStartable(spec, resolved))) return result;
  StdPipes pipes;
  if (int rc = pipes.Open(spec.input.has_value())) {
    result.error = failure(spec, ProcessFailure::StartFailed, "pipe: " + systemReason(rc));
    return result;
  }
  pid_t pid = -1;
  int rc = spawnChild(spec, resolved, pipes, pid);
  // Only the child writes into the output pipes and reads the input: their
  // ends close once it is done.
  closeFd(pipes.in.read);
  closeFd(pipes.out.write);
  closeFd(pipes.err.write);
  if (rc != 0) {
    result.error = failure(spec, ProcessFailure::StartFailed, systemReason(rc));
    return result;
  }
  ::fcntl(pipes.out.read, F_SETFL, O_NONBLOCK);
  ::fcntl(pipes.err.read, F_SETFL, O_NONBLOCK);
  if (pipes.in.write >= 0) {
    ::fcntl(pipes.in.write, F_SETFL, O_NONBLOCK);
    // An empty input is only its end.
    if (spec.input->empty()) closeFd(pipes.in.write);
  }

  Child child(pid);
  std::optional<Stop> stop = collect(spec, child, pipes, result);
  if (stop) child.KillGroup();
  closeFd(pipes.in.write);
  closeFd(pipes.out.read);
  closeFd(pipes.err.read);
  child.Reap(true);
  if (stop) {
    auto e = newError(spec, stop->failure);
    e->timeout = spec.timeout;
    e->limit = spec.maxOutputBytes;
    e->stream = stop->stream;
    result.error = Error(e);
    return result;
  }
  result.error = endError(spec, child.Status(), result);
  return result;
}

#endif

}  // namespace cw::platform
