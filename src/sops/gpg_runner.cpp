// A minimal child-process runner: pipes for the three standard streams, poll until both outputs close, then wait.
#include "sops/gpg_runner.h"

#ifdef _WIN32

namespace cw::sops {
// On Windows every call fails with this error, and no process is started.
GpgResult RunGpg(const std::string&, const std::vector<std::string>&, const std::string&) {
  GpgResult r;
  r.error = Error::New("running gpg is not supported on this platform yet");
  return r;
}
}  // namespace cw::sops

#else

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// The child inherits this process's whole environment through posix_spawnp below.
extern char** environ;

namespace cw::sops {

namespace {

// Output past one MiB per stream is still read but dropped, so the child never blocks on a full
// pipe.
constexpr size_t kMaxOutput = 1 << 20;
constexpr auto kTimeout = std::chrono::seconds(30);

// Owns both ends of one pipe; Close marks an end as -1, so the destructor closes only what is
// still open on every return path.
struct Pipe {
  int fds[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of the child; the dup2 actions below give the child its own
  // copies on fds 0, 1 and 2, which do not carry the flag.
  bool Open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
  void Close(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
  ~Pipe() {
    Close(0);
    Close(1);
  }
};

}  // namespace

GpgResult RunGpg(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
  GpgResult result;
  Pipe in, out, err;
  if (!in.Open() || !out.Open() || !err.Open()) {
    result.error = Error::New(std::string("pipe: ") + std::strerror(errno));
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for the program and returns an error number itself, which is why rc
  // and not errno is passed to strerror.
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = Error::New("exec: \"" + program + "\": " + std::strerror(rc));
    return result;
  }
  // The parent closes the child's ends; otherwise its own copies would keep the output pipes open,
  // read would never see end of file, and the loop below would run until the timeout.
  in.Close(0);
  out.Close(1);
  err.Close(1);
  // The data key's encrypted form is a few hundred bytes, far below a
  // pipe's buffer, so writing it all before reading cannot block.
  // SIGPIPE is held back on this thread while writing, so a gpg that
  // exits before reading makes the write fail instead of ending the process.
  sigset_t pipeSet, oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = ::write(in.fds[1], input.data() + written, input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A failed write (EPIPE when the child has already exited) ends writing; the child's exit
    // status then reports the problem.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // Closing the write end gives gpg end of file on its input, so it can finish.
  in.Close(1);
  sigset_t pending;
  // A SIGPIPE raised while blocked stays pending; taking it here keeps it from being delivered
  // when the old mask is restored.
  sigpending(&pending);
  if (sigismember(&pending, SIGPIPE) == 1) {
    const timespec zero{0, 0};
    ::sigtimedwait(&pipeSet, nullptr, &zero);
  }
  ::pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);

  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  bool timedOut = false;
  // Runs until both output pipes have hit end of file or error; the remaining time is recomputed
  // each turn so the total wait never exceeds kTimeout.
  while (out.fds[0] >= 0 || err.fds[0] >= 0) {
    pollfd fds[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP also sets revents; read then returns 0 and the pipe is closed, which is how the
      // loop ends.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      Pipe& p = i == 0 ? out : err;
      std::string& sink = i == 0 ? result.stdoutText : result.stderrText;
      if (n <= 0) {
        p.Close(0);
      } else if (sink.size() < kMaxOutput) {
        sink.append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Only a timed-out child is killed; waitpid then reaps it either way, retrying when interrupted.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) {
    result.error = Error::New("\"" + program + "\" did not finish within 30 seconds");
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    // A child killed by a signal reports 128 plus the signal number, as a shell does: SIGKILL (9)
    // gives 137.
    result.exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

}  // namespace cw::sops

#endif
