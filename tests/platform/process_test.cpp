// The child-process runner with real programs: captured streams, exact environment, failures,
// bounds and what the child inherits.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace cw::platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

ProcessSpec spec(std::string program, std::vector<std::string> args, std::string dir = "",
                 std::vector<std::string> env = {}, std::chrono::milliseconds timeout = 0ms) {
  ProcessSpec s;
  s.program = std::move(program);
  s.args = std::move(args);
  s.dir = std::move(dir);
  s.env = std::move(env);
  s.timeout = timeout;
  return s;
}

ProcessSpec sh(const std::string& script) { return spec("sh", {"-c", script}); }

TEST(RunProcess, CapturesBothStreamsAndTheExitStatus) {
  struct Case {
    const char* name;
    ProcessSpec run;
    std::string out, err;
    int exitCode;
    std::string error;
  };
  const Case cases[] = {
      {"echo", spec("echo", {"hello", "world"}), "hello world\n", "", 0, ""},
      {"both streams, interleaved", sh("echo one; echo two >&2; echo three"), "one\nthree\n",
       "two\n", 0, ""},
      {"no output", spec("true", {}), "", "", 0, ""},
      {"arguments reach the program unsplit and unexpanded",
       spec("printf", {"%s|", "a b", "$HOME", "*"}), "a b|$HOME|*|", "", 0, ""},
      {"failure keeps the start of standard error",
       sh("echo partial; echo '  something broke  ' >&2; exit 3"), "partial\n",
       "  something broke  \n", 3,
       "command \"sh -c echo partial; echo '  something broke  ' >&2; exit 3\" exited with status "
       "3: something broke"},
      {"failure without standard error", spec("false", {}), "", "", 1,
       "command \"false\" exited with status 1"},
      {"missing program", spec("cw-no-such-program", {"x"}), "", "", -1,
       "cannot run \"cw-no-such-program x\": executable file not found on PATH"},
      {"empty program", spec("", {}), "", "", -1, "cannot run \"\": empty program name"},
      {"missing directory", spec("true", {}, "/cw-no-such-dir"), "", "", -1,
       "cannot run \"true\": chdir /cw-no-such-dir: no such file or directory"},
      {"NUL byte in an argument", spec("echo", {"a\0b"s}), "", "", -1,
       "cannot run \"echo a\0b\": a NUL byte in the program, an argument or the environment"s},
      {"killed by a signal", sh("kill -TERM $$"), "", "", -1,
       "command \"sh -c kill -TERM $$\" was ended by signal 15"},
  };
  for (const Case& c : cases) {
    ProcessResult r = RunProcess(c.run);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.error.Message(), c.error) << c.name;
    EXPECT_EQ(r.error.Is<ProcessError>(), !c.error.empty()) << c.name;
  }
}

TEST(RunProcess, ChildSeesOnlyTheGivenEnvironmentAndDirectory) {
  // An empty environment is empty: nothing of the test's own leaks in.
  EXPECT_EQ(RunProcess(spec("env", {})).out, "");
  EXPECT_EQ(RunProcess(spec("env", {}, "", {"A=1", "B=two words"})).out, "A=1\nB=two words\n");

  const std::string dir =
      std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
  EXPECT_EQ(RunProcess(spec("pwd", {}, dir)).out, dir + "\n");
  // A program given with a separator is taken from the child's directory.
  EXPECT_EQ(RunProcess(spec("./true", {}, "/bin")).error.Message(), "");
}

TEST(RunProcess, ChildInheritsNoDescriptorAndReadsAnEmptyInput) {
  // A descriptor this process opened without close-on-exec.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  int high = ::dup2(fd, 57);
  ASSERT_EQ(high, 57);
  ProcessResult r =
      RunProcess(sh("if [ -e /proc/self/fd/57 ]; then echo leaked; else echo clean; fi"));
  ::close(fd);
  ::close(high);
  EXPECT_EQ(r.out, "clean\n");

  // cat would wait for ever on an inherited terminal or pipe.
  ProcessResult cat = RunProcess(spec("cat", {}, "", {}, 5s));
  EXPECT_EQ(cat.error.Message(), "");
  EXPECT_EQ(cat.out, "");

  // The server ignores SIGPIPE; its children get the default back, so a
  // writer into a closed pipe ends quietly instead of failing on the write.
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  ProcessResult pipeline = RunProcess(sh("yes | head -c 1 >/dev/null"));
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(pipeline.err, "");
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Ten megabytes on each stream, far beyond a pipe's buffer: a runner that
  // read one stream to its end before the other would hang here.
  ProcessSpec spec =
      sh("head -c 10485760 /dev/zero; head -c 10485760 /dev/zero >&2; head -c 5 /dev/zero");
  spec.timeout = 30s;
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.error.Message(), "");
  EXPECT_EQ(r.out.size(), 10485760u + 5u);
  EXPECT_EQ(r.err.size(), 10485760u);
}

TEST(RunProcess, FeedsTheInputWhileDrainingTheOutputs) {
  // Far beyond a pipe's buffer each way: cat blocks on its full output until
  // the runner reads, and the runner must not block on cat's full input.
  std::string big(8 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : big) c = static_cast<char>(random());
  // A child that stops reading is not a failure, and the SIGPIPE of writing
  // to it must not reach this process, whose handling here is the default.
  ASSERT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL);
  struct Case {
    const char* name;
    ProcessSpec run;
    std::string out;
    std::string error;
  };
  ProcessSpec cat = spec("cat", {}, "", {}, 30s);
  cat.input = big;
  ProcessSpec empty = spec("cat", {}, "", {}, 5s);
  empty.input = "";
  ProcessSpec text = spec("tr", {"a-z", "A-Z"}, "", {}, 5s);
  text.input = "no newline at the end";
  ProcessSpec ignores = sh("echo ignored the input");
  ignores.input = big;
  ProcessSpec closes = sh("exec 0<&-; sleep 0.2; echo closed its input");
  closes.input = big;
  ProcessSpec someThenFails = sh("head -c 3; echo; exit 4");
  someThenFails.input = big;
  ProcessSpec stalls = sh("sleep 30");
  stalls.input = big;
  stalls.timeout = 300ms;
  const Case cases[] = {
      {"everything through cat", cat, big, ""},
      {"empty input is only its end", empty, "", ""},
      {"short text without a newline", text, "NO NEWLINE AT THE END", ""},
      {"child exits without reading", ignores, "ignored the input\n", ""},
      {"child closes its input early and goes on", closes, "closed its input\n", ""},
      {"child reads a little and fails", someThenFails, big.substr(0, 3) + "\n",
       "command \"sh -c head -c 3; echo; exit 4\" exited with status 4"},
      {"child never reads and never ends", stalls, "",
       "command \"sh -c sleep 30\" ran longer than 300ms and was killed"},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = RunProcess(c.run);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.name;
    EXPECT_EQ(r.error.Message(), c.error) << c.name;
    EXPECT_EQ(r.out.size(), c.out.size()) << c.name;
    EXPECT_TRUE(r.out == c.out) << c.name;
  }
}

TEST(RunProcess, BoundsKillTheWholeGroup) {
  struct Case {
    const char* name;
    ProcessSpec run;
    std::string error;
  };
  ProcessSpec sleeper = sh("sleep 30");
  sleeper.timeout = 300ms;
  // The shell's background job would keep the pipes open after the shell was killed.
  ProcessSpec group = sh("sleep 30 & sleep 30");
  group.timeout = 1s;
  ProcessSpec chatty = spec("yes", {});
  chatty.maxOutputBytes = 1 << 20;
  chatty.timeout = 30s;
  ProcessSpec chattyErr = sh("yes >&2");
  chattyErr.maxOutputBytes = 64 << 10;
  chattyErr.timeout = 30s;
  const Case cases[] = {
      {"past the bound", sleeper,
       "command \"sh -c sleep 30\" ran longer than 300ms and was killed"},
      {"background job of the group", group,
       "command \"sh -c sleep 30 & sleep 30\" ran longer than 1s and was killed"},
      {"standard output too large", chatty,
       "command \"yes\" wrote more than 1 MiB to standard output and was killed; only the first 1 "
       "MiB were kept"},
      {"standard error too large", chattyErr,
       "command \"sh -c yes >&2\" wrote more than 64 KiB to standard error and was killed; only "
       "the first 64 KiB "
       "were kept"},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = RunProcess(c.run);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.name;
    EXPECT_EQ(r.error.Message(), c.error) << c.name;
  }
  EXPECT_EQ(RunProcess(chatty).out.size(), 1u << 20);
}

TEST(RunProcess, BackgroundJobHoldingThePipesDoesNotHoldTheCaller) {
  // The command is done once the shell exits; the job it left behind still
  // holds standard output and is ended instead of being waited for.
  auto start = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess(sh("sleep 30 & echo started"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(r.error.Message(), "");
  EXPECT_EQ(r.out, "started\n");
}

TEST(LookPath, FindsExecutablesOnThePath) {
  EXPECT_EQ(LookPath("sh").value_or("").substr(0, 1), "/");
  EXPECT_EQ(LookPath("./relative"), "./relative");
  EXPECT_EQ(LookPath("cw-no-such-program"), std::nullopt);
  EXPECT_EQ(LookPath(""), std::nullopt);
}

}  // namespace
}  // namespace cw::platform
