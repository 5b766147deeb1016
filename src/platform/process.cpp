// Child processes through posix_spawn, with both pipes drained by poll and the deadline enforced on
// the process group.
#include "platform/process.h"

#include <cstring>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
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

ProcessResult RunProcess(const ProcessSpec& spec) {
  ProcessResult result;
  // The system takes C strings: a NUL byte would silently cut a word short.
  auto hasNul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (hasNul(spec.program) || std::any_of(spec.args.begin(), spec.args.end(), hasNul) ||
      std::any_of(spec.env.begin(), spec.env.end(), hasNul)) {
    result.error = failure(spec, ProcessFailure::StartFailed,
                           "a NUL byte in the program, an argument or the environment");
    return result;
  }
  std::optional<std::string> resolved = LookPath(spec.program);
  if (!resolved) {
    result.error =
        failure(spec, ProcessFailure::NotFound,
                spec.program.empty() ? "empty program name" : "executable file not found on PATH");
    return result;
  }
  if (!spec.dir.empty()) {
    struct stat st;
    if (::stat(spec.dir.c_str(), &st) != 0) {
      result.error = failure(spec, ProcessFailure::StartFailed,
                             "chdir " + spec.dir + ": " + systemReason(errno));
      return result;
    }
    if (!S_ISDIR(st.st_mode)) {
      result.error =
          failure(spec, ProcessFailure::StartFailed, "chdir " + spec.dir + ": not a directory");
      return result;
    }
  }

  Pipe out, err;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = failure(spec, ProcessFailure::StartFailed, "pipe: " + systemReason(errno));
    return result;
  }
  out = {fds[0], fds[1]};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    closeFd(out.read);
    closeFd(out.write);
    result.error = failure(spec, ProcessFailure::StartFailed, "pipe: " + systemReason(errno));
    return result;
  }
  err = {fds[0], fds[1]};
  auto closeAll = [&] {
    closeFd(out.read);
    closeFd(out.write);
    closeFd(err.read);
    closeFd(err.write);
  };

  SpawnSetup setup;
  setup.actionsReady = posix_spawn_file_actions_init(&setup.actions) == 0;
  setup.attrReady = posix_spawnattr_init(&setup.attr) == 0;
  int rc = setup.actionsReady && setup.attrReady ? 0 : ENOMEM;
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, out.write, 1);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, err.write, 2);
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

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.program.c_str()));
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (rc == 0)
    rc =
        posix_spawn(&pid, resolved->c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  closeFd(out.write);
  closeFd(err.write);
  if (rc != 0) {
    closeAll();
    result.error = failure(spec, ProcessFailure::StartFailed, systemReason(rc));
    return result;
  }
  ::fcntl(out.read, F_SETFL, O_NONBLOCK);
  ::fcntl(err.read, F_SETFL, O_NONBLOCK);

  Child child(pid);
  using Clock = std::chrono::steady_clock;
  const bool bounded = spec.timeout.count() > 0;
  const Clock::time_point deadline =
      Clock::now() + (bounded ? spec.timeout : std::chrono::milliseconds(0));
  std::optional<Clock::time_point> lingerUntil;
  std::optional<ProcessFailure> stopped;
  std::string overflowStream;
  // Becomes readable when the child ends, so that waiting for the pipes and
  // for the exit is one poll; without it a quiet child is checked on a tick.
  int exitFd = openExitFd(pid);

  struct Stream {
    int* fd;
    std::string* text;
    const char* name;
  };
  Stream streams[2] = {{&out.read, &result.out, "standard output"},
                       {&err.read, &result.err, "standard error"}};
  auto pipesOpen = [&] { return out.read >= 0 || err.read >= 0; };
  auto msUntil = [](Clock::time_point t) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count() + 1;
    return left < 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
  };
  char buf[65536];
  while (pipesOpen() || !child.Reaped()) {
    if (bounded && Clock::now() >= deadline) {
      stopped = ProcessFailure::TimedOut;
      break;
    }
    if (lingerUntil && Clock::now() >= *lingerUntil) {
      // What is left of the group only keeps the pipes open; the command
      // itself is done and its output complete as far as it wrote it.
      child.KillGroup();
      break;
    }
    pollfd pfds[3];
    Stream* polled[2];
    nfds_t n = 0;
    for (Stream& s : streams) {
      if (*s.fd < 0) continue;
      polled[n] = &s;
      pfds[n++] = {*s.fd, POLLIN, 0};
    }
    const nfds_t pipeCount = n;
    if (exitFd >= 0 && !child.Reaped()) pfds[n++] = {exitFd, POLLIN, 0};
    int wait = -1;
    if (bounded) wait = msUntil(deadline);
    if (lingerUntil)
      wait = wait < 0 ? msUntil(*lingerUntil) : std::min(wait, msUntil(*lingerUntil));
    if (exitFd < 0 && !child.Reaped()) wait = wait < 0 ? kPollTickMs : std::min(wait, kPollTickMs);
    int ready = ::poll(pfds, n, wait);
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t i = 0; ready > 0 && i < pipeCount && !stopped; ++i) {
      if (pfds[i].revents == 0) continue;
      Stream& s = *polled[i];
      for (;;) {
        ssize_t got = ::read(*s.fd, buf, sizeof buf);
        if (got > 0) {
          size_t room = spec.maxOutputBytes - s.text->size();
          if (static_cast<size_t>(got) > room) {
            s.text->append(buf, room);
            stopped = ProcessFailure::OutputTooLarge;
            overflowStream = s.name;
            break;
          }
          s.text->append(buf, static_cast<size_t>(got));
          continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        closeFd(*s.fd);  // end of stream, or an error that ends it
        break;
      }
    }
    if (stopped) break;
    if (!child.Reaped() && child.Reap(false) && pipesOpen())
      lingerUntil = Clock::now() + kLingerAfterExit;
  }
  if (stopped) child.KillGroup();
  closeAll();
  closeFd(exitFd);
  child.Reap(true);

  if (stopped) {
    auto e = newError(spec, *stopped);
    e->timeout = spec.timeout;
    e->limit = spec.maxOutputBytes;
    e->stream = overflowStream;
    result.error = Error(e);
    return result;
  }
  const int status = child.Status();
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
    if (result.exitCode != 0) {
      auto e = newError(spec, ProcessFailure::ExitStatus);
      e->exitCode = result.exitCode;
      e->stderrText = stderrExcerpt(result.err);
      result.error = Error(e);
    }
  } else if (WIFSIGNALED(status)) {
    auto e = newError(spec, ProcessFailure::Signaled);
    e->signal = WTERMSIG(status);
    result.error = Error(e);
  }
  return result;
}

#endif

}  // namespace cw::platform
