// run_cmd, get_env, the repository-root functions and get_working_dir through the evaluation
// context, with real programs and real git work trees.
#include "config/builtins_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "config/config_caches.h"
#include "config/eval_helpers.h"
#include "config/meter.h"
#include "platform/path.h"
#include "platform/process.h"

namespace cw::config {
namespace {

using namespace std::chrono_literals;
using testing::evalIn;
using testing::evalWith;
using testing::Outcome;
using testing::TempTree;

// Builds the full text of a failed function-call diagnostic for exact comparison.
std::string callFailed(const std::string& function, const std::string& message) {
  return "Error in function call: Call to function \"" + function + "\" failed: " + message + ".";
}

// Only a known, non-null string becomes text. Anything else becomes "?", which no expected value
// equals, so a wrong kind of result fails the comparison.
std::string text(const Outcome& out) {
  return out.value.IsKnown() && !out.value.IsNull() && out.value.type() == hcl::Type::String()
             ? std::string(out.value.AsString())
             : "?";
}

// What a test sees of one evaluation setup: the library's log and the
// output replayed to the context's writers.
struct Recorder {
  // Guards all three buffers. The concurrent test shares one Recorder across its threads, so its
  // writers run in parallel.
  std::mutex mu;
  std::string log, out, err;

  // The Debug level lets the run_cmd and git result lines reach the log. The callback appends
  // under the lock and returns an empty Error, meaning success.
  cwlog::Logger logger() {
    return cwlog::New({cwlog::WithOutput([this](std::string_view b) {
                         std::lock_guard lock(mu);
                         log.append(b);
                         return Error();
                       }),
                       cwlog::WithLevel(cwlog::Level::Debug)});
  }
  // Standard output and standard error replay into separate buffers, so tests can tell which
  // stream a line went to.
  Writers writers() {
    Writers w;
    w.Writer = [this](std::string_view b) {
      std::lock_guard lock(mu);
      out.append(b);
      return Error();
    };
    w.ErrWriter = [this](std::string_view b) {
      std::lock_guard lock(mu);
      err.append(b);
      return Error();
    };
    return w;
  }
};

// Points the context at a configuration path, takes its directory as the working directory, and
// allows a 100-folder parent search.
ParsingContextPtr contextFor(const std::string& configPath) {
  auto ctx = NewParsingContext(testing::quietLogger());
  ctx->CopperwickConfigPath = configPath;
  ctx->WorkingDir = platform::Dir(configPath);
  ctx->MaxFoldersToCheck = 100;
  return ctx;
}

// Unlike evalWith, this takes the CallContext and logger from the caller, so tests can share
// RunCaches across evaluations and capture logs. A failure to build the context comes back as an
// Outcome error prefixed "context: ".
Outcome evalCall(const CallContext& call, const ParsingContext& ctx, const cwlog::Logger& logger,
                 std::string_view src) {
  auto [eval, err] = createCopperwickEvalContext(call, ctx, logger, ctx.CopperwickConfigPath);
  if (err) return {hcl::Value(), "context: " + err.Message()};
  return evalIn(*eval, src);
}

// Restores the process-wide bound when a test that lowered it ends.
struct CommandTimeoutFor {
  // Saves the current process-wide timeout before setting the new one. The destructor restores it
  // even when an expectation in the scope fails.
  explicit CommandTimeoutFor(std::chrono::milliseconds t) : previous(CommandTimeout()) {
    SetCommandTimeout(t);
  }
  ~CommandTimeoutFor() { SetCommandTimeout(previous); }
  std::chrono::milliseconds previous;
};

// These cases show that options count only before the program and reach it without a shell, so
// $HOME and * stay literal. The command runs in the configuration's directory. The two cache
// options conflict in either order. A non-zero exit reports the command line, the status and its
// standard error.
TEST(RunCmd, ArgumentsOptionsAndFailures) {
  TempTree tree("run-cmd");
  tree.write("unit/copperwick.hcl");
  const std::string unit = tree.path("unit/copperwick.hcl");
  const std::string conflict =
      "The --copperwick-global-cache and --copperwick-no-cache options cannot be used together. "
      "Choose one caching "
      "option for run_cmd.";
  struct Case {
    const char* name;
    std::string expr;
    std::string want;       // the result, when the call succeeds
    std::string wantError;  // else the diagnostic
  };
  // printf emits "a" and two line feeds. Removing only the last one leaves "a\n".
  const Case cases[] = {
      {"one trailing line feed removed", R"(run_cmd("echo", "hello"))", "hello", ""},
      {"only one line feed removed", R"(run_cmd("sh", "-c", "printf 'a\n\n'"))", "a\n", ""},
      {"quiet", R"(run_cmd("--copperwick-quiet", "echo", "hello"))", "hello", ""},
      {"options after the command are its arguments", R"(run_cmd("echo", "--copperwick-quiet"))",
       "--copperwick-quiet", ""},
      {"no shell between the call and the program", R"(run_cmd("echo", "$HOME", "*", "a;b"))",
       "$HOME * a;b", ""},
      {"runs in the configuration's directory", R"(run_cmd("pwd"))", tree.path("unit"), ""},
      {"every option before the command",
       R"(run_cmd("--copperwick-no-cache", "--copperwick-quiet", "echo", "x"))", "x", ""},
      {"no cache then global",
       R"(run_cmd("--copperwick-no-cache", "--copperwick-global-cache", "date"))", "",
       callFailed("run_cmd", conflict)},
      {"global then no cache",
       R"(run_cmd("--copperwick-global-cache", "--copperwick-no-cache", "date"))", "",
       callFailed("run_cmd", conflict)},
      {"no arguments", "run_cmd()", "",
       callFailed("run_cmd",
                  "Empty string value is not allowed for parameter to the run_cmd function")},
      {"options only", R"(run_cmd("--copperwick-quiet"))", "",
       callFailed("run_cmd", "run_cmd needs a command after its options")},
      {"program exits non-zero", R"(run_cmd("sh", "-c", "echo done; echo boom >&2; exit 1"))", "",
       callFailed("run_cmd",
                  "command \"sh -c echo done; echo boom >&2; exit 1\" exited with status 1: boom")},
      {"program missing", R"(run_cmd("cw-no-such-program"))", "",
       callFailed("run_cmd",
                  "cannot run \"cw-no-such-program\": executable file not found on PATH")},
  };
  // A fresh context per case, and evalWith passes no caches, so every case really runs its
  // program.
  for (const Case& c : cases) {
    Outcome out = evalWith(*contextFor(unit), c.expr);
    if (c.wantError.empty()) {
      EXPECT_EQ(out.error, "") << c.name;
      EXPECT_EQ(text(out), c.want) << c.name;
    } else {
      EXPECT_EQ(out.error, c.wantError) << c.name;
    }
  }
}

// CommandEnvironment returns the same sorted "NAME=value" list the child receives. The child's
// output loses only its final line feed.
TEST(RunCmd, ChildEnvironmentIsExactlyTheEnvMap) {
  TempTree tree("run-cmd-env");
  auto ctx = contextFor(tree.path("copperwick.hcl"));
  // The server's context has no map: the program starts with nothing, not
  // with the server's own environment.
  EXPECT_EQ(text(evalWith(*ctx, R"(run_cmd("env"))")), "");
  // Entries are sorted as "NAME=value" texts, which is not the order of
  // the names alone ('0' sorts before '=').
  ctx->Env = {{"B", "2"}, {"A", "1"}, {"A0", "x y"}};
  EXPECT_EQ(text(evalWith(*ctx, R"(run_cmd("env"))")), "A0=x y\nA=1\nB=2");
  EXPECT_EQ(CommandEnvironment(*ctx), (std::vector<std::string>{"A0=x y", "A=1", "B=2"}));
}

TEST(RunCmd, LogLinesShowOrRedactTheOutput) {
  TempTree tree("run-cmd-log");
  auto ctx = contextFor(tree.path("copperwick.hcl"));
  // One RunCaches serves all four cases, so the last two hit entries filled by the first two and
  // log "cached output". The quiet option is part of what selects an entry. Quiet output is
  // redacted both on the fresh run and on the cached replay.
  CallContext call{std::make_shared<RunCaches>()};
  struct Case {
    const char* name;
    std::string expr;
    std::string logged, notLogged;
  };
  const Case cases[] = {
      {"output", R"(run_cmd("echo", "visible"))", "run_cmd output: [visible]", "REDACTED"},
      {"quiet output", R"(run_cmd("--copperwick-quiet", "echo", "secret"))",
       "run_cmd output: [REDACTED]", "secret"},
      {"cached output", R"(run_cmd("echo", "visible"))", "run_cmd, cached output: [visible]",
       "REDACTED"},
      {"quiet cached output", R"(run_cmd("--copperwick-quiet", "echo", "secret"))",
       "run_cmd, cached output: [REDACTED]", "secret"},
  };
  for (const Case& c : cases) {
    // A new Recorder per case, so each log is checked on its own.
    Recorder rec;
    Outcome out = evalCall(call, *ctx, rec.logger(), c.expr);
    EXPECT_EQ(out.error, "") << c.name;
    EXPECT_NE(rec.log.find(c.logged), std::string::npos) << c.name << "\n" << rec.log;
    EXPECT_EQ(rec.log.find(c.notLogged), std::string::npos) << c.name << "\n" << rec.log;
  }
}

// The lowered bound kills "sleep 30" after 300ms, and the error names that bound. Finishing under
// 10s shows the program was killed rather than awaited. The bound is restored when the block ends,
// before the large-output run.
TEST(RunCmd, BoundedInTimeAndFineWithLargeOutput) {
  TempTree tree("run-cmd-bounds");
  auto ctx = contextFor(tree.path("copperwick.hcl"));
  {
    CommandTimeoutFor bound(300ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(evalWith(*ctx, R"(run_cmd("sleep", "30"))").error,
              callFailed("run_cmd", "command \"sleep 30\" ran longer than 300ms and was killed"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
  // Produces 10485760 bytes (10 MiB) of the letter a with no line feed, so the whole output must
  // come back untrimmed.
  Outcome big = evalWith(*ctx, R"(run_cmd("sh", "-c", "head -c 10485760 /dev/zero | tr '\\0' a"))");
  EXPECT_EQ(big.error, "");
  EXPECT_EQ(text(big).size(), 10485760u);
}

// A command that counts its runs in a file shared by every directory and
// prints the count, so a reused result shows as a repeated number.
std::string countingCommand(const TempTree& tree, const std::string& options = "") {
  // Option text, if any, goes in front of "sh". Each run appends a line to the runs file and
  // prints the line count, so equal results mean the second evaluation reused the first one's
  // output.
  return "run_cmd(" + options + "\"sh\", \"-c\", \"echo run >> " + tree.path("runs") +
         "; wc -l < " + tree.path("runs") + "\")";
}

// The default scope is one directory, so the same unit hits and another unit runs again. The
// global option shares an entry across directories, and the no-cache option always runs.
TEST(RunCmd, CacheScopes) {
  TempTree tree("run-cmd-cache");
  tree.write("a/copperwick.hcl");
  tree.write("b/copperwick.hcl");
  const std::string a = tree.path("a/copperwick.hcl"), b = tree.path("b/copperwick.hcl");
  struct Case {
    const char* name;
    std::string options;
    std::string firstUnit, secondUnit;
    bool sameResult;
  };
  const Case cases[] = {
      {"same directory runs once", "", a, a, true},
      {"no cache runs every time", "\"--copperwick-no-cache\", ", a, a, false},
      {"another directory runs again", "", a, b, false},
      {"global scope is shared by directories", "\"--copperwick-global-cache\", ", a, b, true},
  };
  for (const Case& c : cases) {
    // New caches per case, while the runs file keeps growing. Fresh runs therefore still print
    // different counts, and only a reused entry repeats one.
    CallContext call{std::make_shared<RunCaches>()};
    const std::string expr = countingCommand(tree, c.options);
    std::string first =
        text(evalCall(call, *contextFor(c.firstUnit), testing::quietLogger(), expr));
    std::string second =
        text(evalCall(call, *contextFor(c.secondUnit), testing::quietLogger(), expr));
    EXPECT_NE(first, "?") << c.name;
    EXPECT_EQ(first == second, c.sameResult) << c.name << ": " << first << " / " << second;
  }

  // Without caches in the call (the server's case) every call runs.
  const std::string expr = countingCommand(tree);
  // evalWith carries no caches, so both evaluations run and print different counts.
  EXPECT_NE(text(evalWith(*contextFor(a), expr)), text(evalWith(*contextFor(a), expr)));
}

// The meter is process-wide, so each counter is read first and only its change is checked.
TEST(RunCmd, LookupsAreCountedOnTheMeter) {
  TempTree tree("run-cmd-meter");
  auto ctx = contextFor(tree.path("copperwick.hcl"));
  CallContext call{std::make_shared<RunCaches>()};
  Meter& meter = TelemetryMeter();
  auto count = [&](const char* what) {
    return meter.Value(std::string("runCmdCache_cache_") + what);
  };
  const int64_t gets = count("get"), hits = count("hit"), misses = count("miss");
  for (int i = 0; i < 3; ++i)
    evalCall(call, *ctx, testing::quietLogger(), R"(run_cmd("echo", "x"))");
  // Three cached calls give three gets, one miss and two hits. The no-cache call adds no get at
  // all.
  evalCall(call, *ctx, testing::quietLogger(), R"(run_cmd("--copperwick-no-cache", "echo", "x"))");
  EXPECT_EQ(count("get") - gets, 3);  // the no-cache call does not look
  EXPECT_EQ(count("miss") - misses, 1);
  EXPECT_EQ(count("hit") - hits, 2);
}

// One cache and one Recorder serve three rounds. Each entry's output is replayed only once in
// total, not on every hit.
TEST(RunCmd, OutputIsReplayedOncePerEntry) {
  TempTree tree("run-cmd-replay");
  const std::string unit = tree.path("copperwick.hcl");
  const std::string cmd = R"(run_cmd("sh", "-c", "echo out; echo err >&2"))";
  const std::string quiet =
      R"(run_cmd("--copperwick-quiet", "sh", "-c", "echo qout; echo qerr >&2"))";
  CallContext call{std::make_shared<RunCaches>()};
  Recorder rec;
  auto ctx = contextFor(unit);
  ctx->Writers = rec.writers();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(text(evalCall(call, *ctx, testing::quietLogger(), cmd)), "out");
    EXPECT_EQ(text(evalCall(call, *ctx, testing::quietLogger(), quiet)), "qout");
  }
  // Quiet keeps standard output out of the replay, not standard error.
  EXPECT_EQ(rec.out, "out\n");
  EXPECT_EQ(rec.err, "err\nqerr\n");

  // A discarding standard writer (the server's) turns replay off entirely,
  // the error writer included.
  Recorder discarded;
  // With only the standard writer replaced by DiscardWriter, the recorded error writer stays
  // silent too.
  auto server = contextFor(unit);
  server->Writers = discarded.writers();
  server->Writers.Writer = DiscardWriter();
  EXPECT_EQ(text(evalWith(*server, cmd)), "out");
  EXPECT_EQ(discarded.err, "");
  // IsDiscardWriter treats a null writer like DiscardWriter, and a recording writer as neither.
  EXPECT_TRUE(IsDiscardWriter(DiscardWriter()));
  EXPECT_TRUE(IsDiscardWriter(nullptr));
  EXPECT_FALSE(IsDiscardWriter(rec.writers().Writer));
}

// Eight threads share one RunCaches and one Recorder. Each uses its own parsing context.
TEST(RunCmd, ConcurrentEvaluationsShareTheCacheAndReplayEachEntryOnce) {
  TempTree tree("run-cmd-threads");
  const std::string unit = tree.path("copperwick.hcl");
  const std::string runs = tree.path("runs");
  const std::string cmd =
      "run_cmd(\"sh\", \"-c\", \"echo run >> " + runs + "; echo out; echo err >&2\")";
  // runCount uses evalWith without caches, so it always reads the current number of runs.
  auto runCount = [&] {
    return text(evalWith(*contextFor(unit), "run_cmd(\"sh\", \"-c\", \"wc -l < " + runs + "\")"));
  };
  constexpr int kThreads = 8;
  Meter& meter = TelemetryMeter();

  // Wrong results are counted in an atomic and checked once, after every thread has joined.
  auto evaluateAtOnce = [&](const CallContext& call, Recorder& rec) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        // One parsing context per evaluation, as each task has its own.
        auto ctx = contextFor(unit);
        ctx->Writers = rec.writers();
        if (text(evalCall(call, *ctx, testing::quietLogger(), cmd)) != "out") ++wrong;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
  };

  // Cold: every evaluation that missed ran the command and replayed its
  // own entry; nothing is replayed twice.
  {
    CallContext call{std::make_shared<RunCaches>()};
    Recorder rec;
    const int64_t misses = meter.Value("runCmdCache_cache_miss");
    const int64_t gets = meter.Value("runCmdCache_cache_get");
    evaluateAtOnce(call, rec);
    // Every miss ran the command once, so the runs file holds exactly that many lines. Each run
    // replayed "out\n" and "err\n", four bytes each, so both buffers hold ran times four bytes.
    const int64_t ran = meter.Value("runCmdCache_cache_miss") - misses;
    EXPECT_EQ(meter.Value("runCmdCache_cache_get") - gets, kThreads);
    EXPECT_GE(ran, 1);
    EXPECT_EQ(runCount(), std::to_string(ran));
    EXPECT_EQ(rec.out.size(), static_cast<size_t>(ran) * 4);
    EXPECT_EQ(rec.err.size(), static_cast<size_t>(ran) * 4);
  }

  // Warm, with an entry nobody replayed yet (it was filled under a
  // discarding writer): all evaluations hit it at once, one replays it.
  {
    // Removing the runs file restarts the count. The filler evaluation stores the entry under a
    // discarding writer, so that entry has not been replayed yet.
    std::filesystem::remove(runs);
    CallContext call{std::make_shared<RunCaches>()};
    auto filler = contextFor(unit);
    filler->Writers.Writer = DiscardWriter();
    EXPECT_EQ(text(evalCall(call, *filler, testing::quietLogger(), cmd)), "out");
    Recorder rec;
    const int64_t hits = meter.Value("runCmdCache_cache_hit");
    evaluateAtOnce(call, rec);
    // All eight evaluations hit and none ran again, so the runs file still holds one line, and the
    // pending entry is replayed exactly once.
    EXPECT_EQ(meter.Value("runCmdCache_cache_hit") - hits, kThreads);
    EXPECT_EQ(runCount(), "1");
    EXPECT_EQ(rec.out, "out\n");
    EXPECT_EQ(rec.err, "err\n");
  }
}

// get_env reads only ctx->Env. A variable that is set but empty beats the default. A missing
// variable returns the default when one is given, and otherwise fails. An empty name and wrong
// argument counts fail with their own errors, and the count errors name the number received.
TEST(GetEnv, ReadsOnlyTheEnvMap) {
  TempTree tree("get-env");
  auto ctx = contextFor(tree.path("copperwick.hcl"));
  ctx->Env = {{"SET", "value"}, {"EMPTY", ""}};
  auto server = contextFor(tree.path("copperwick.hcl"));  // no map at all
  const std::string notFound = callFailed(
      "get_env", "EnvVarNotFoundError: Required environment variable HOME_NOT_SET - not found");
  const std::string badCount =
      "InvalidGetEnvParamsError: Expected one or two parameters (getEnv(\"<NAME>\", "
      "\"[DEFAULT]\")) for get_env but got ";
  struct Case {
    const char* name;
    // Holds a reference. Both contexts are created before the table and outlive it.
    const ParsingContext& ctx;
    std::string expr;
    std::string want;
    std::string wantError;
  };
  const Case cases[] = {
      {"set", *ctx, R"(get_env("SET"))", "value", ""},
      {"set but empty beats the default", *ctx, R"(get_env("EMPTY", "default"))", "", ""},
      {"missing with default", *ctx, R"(get_env("HOME_NOT_SET", "fallback"))", "fallback", ""},
      {"missing with empty default", *ctx, R"(get_env("HOME_NOT_SET", ""))", "", ""},
      {"missing and required", *ctx, R"(get_env("HOME_NOT_SET"))", "", notFound},
      {"empty name", *ctx, R"(get_env("", "x"))", "",
       callFailed("get_env", "InvalidEnvParamNameError: Invalid environment variable name - () ")},
      {"no arguments", *ctx, "get_env()", "", callFailed("get_env", badCount + "0.")},
      {"three arguments", *ctx, R"(get_env("a", "b", "c"))", "",
       callFailed("get_env", badCount + "3.")},
      // The process has HOME; the context does not pass it on.
      {"server: process variable unseen", *server, R"(get_env("HOME"))", "",
       callFailed("get_env",
                  "EnvVarNotFoundError: Required environment variable HOME - not found")},
      {"server: default", *server, R"(get_env("HOME", "x"))", "x", ""},
  };
  for (const Case& c : cases) {
    Outcome out = evalWith(c.ctx, c.expr);
    if (c.wantError.empty()) {
      EXPECT_EQ(out.error, "") << c.name;
      EXPECT_EQ(text(out), c.want) << c.name;
    } else {
      EXPECT_EQ(out.error, c.wantError) << c.name;
    }
  }
}

// A git work tree in a temporary directory.
struct GitTree : TempTree {
  // Runs "git init" on the temporary directory. A failure shows up as a non-empty error message in
  // the expectation.
  GitTree() : TempTree("repo-root") {
    platform::ProcessSpec init;
    init.program = "git";
    init.args = {"init", "-q", path()};
    platform::ProcessResult r = platform::RunProcess(init);
    EXPECT_EQ(r.error.Message(), "");
  }
};

// root is the work tree's top. "from" is the unit's directory relative to it, and "to" has one
// ".." per level. At the root both are ".". The unit files in the first and third cases are never
// written, as only their directory path is used.
TEST(RepoRoot, RelatesTheWorkingDirectoryToTheWorkTree) {
  GitTree repo;
  repo.write("live/prod/app/copperwick.hcl");
  struct Case {
    const char* name;
    std::string unit;
    std::string root, from, to;
  };
  const Case cases[] = {
      {"two levels below", repo.path("live/prod/copperwick.hcl"), repo.path(), "live/prod",
       "../.."},
      {"three levels below", repo.path("live/prod/app/copperwick.hcl"), repo.path(),
       "live/prod/app", "../../.."},
      {"at the root", repo.path("copperwick.hcl"), repo.path(), ".", "."},
  };
  for (const Case& c : cases) {
    auto ctx = contextFor(c.unit);
    for (const auto& [expr, want] :
         {std::pair{"get_repo_root()", c.root}, std::pair{"get_path_from_repo_root()", c.from},
          std::pair{"get_path_to_repo_root()", c.to}}) {
      Outcome out = evalWith(*ctx, expr);
      EXPECT_EQ(out.error, "") << c.name << " " << expr;
      EXPECT_EQ(text(out), want) << c.name << " " << expr;
    }
  }

  // Outside any work tree git's own failure is the call's.
  TempTree plain("not-a-repo");
  // rfind(want, 0) == 0 checks that git's failure, with status 128, begins the message. The rest
  // of git's text may vary.
  for (const char* fn : {"get_repo_root", "get_path_from_repo_root", "get_path_to_repo_root"}) {
    Outcome out = evalWith(*contextFor(plain.path("copperwick.hcl")), std::string(fn) + "()");
    const std::string want =
        "Error in function call: Call to function \"" + std::string(fn) +
        "\" failed: command \"git rev-parse --show-toplevel\" exited with status 128: "
        "fatal: not a git repository";
    EXPECT_EQ(out.error.rfind(want, 0), 0u) << out.error;
  }
}

TEST(RepoRoot, GitRunsOncePerDirectoryWithCaches) {
  GitTree repo;
  auto ctx = contextFor(repo.path("a/copperwick.hcl"));
  // Directory a must exist before git can run in it. It is created after the context is built but
  // before any evaluation.
  repo.mkdir("a");
  CallContext call{std::make_shared<RunCaches>()};
  Recorder rec;
  Meter& meter = TelemetryMeter();
  const int64_t gets = meter.Value("repoRootCache_cache_get"),
                misses = meter.Value("repoRootCache_cache_miss");
  EXPECT_EQ(text(evalCall(call, *ctx, rec.logger(), "get_repo_root()")), repo.path());
  EXPECT_NE(rec.log.find("git show-toplevel result: " + repo.path()), std::string::npos) << rec.log;
  // With the work tree gone, the remembered root still answers: git did not run again.
  std::filesystem::remove_all(repo.path(".git"));
  // A different function, asking for the path back to the root, is answered from the remembered
  // root with "..". So the cache is keyed by directory, not by function.
  EXPECT_EQ(text(evalCall(call, *ctx, rec.logger(), "get_path_to_repo_root()")), "..");
  EXPECT_EQ(meter.Value("repoRootCache_cache_get") - gets, 2);
  EXPECT_EQ(meter.Value("repoRootCache_cache_miss") - misses, 1);
  // Without caches git runs, and now fails.
  EXPECT_NE(evalWith(*ctx, "get_repo_root()").error, "");
}

// The Env map reaches git. Git's standard error is logged, but the call still succeeds. The empty
// CallContext means no caches are used.
TEST(RepoRoot, GitGetsTheEnvMapAndItsStandardErrorIsAWarning) {
  GitTree repo;
  auto ctx = contextFor(repo.path("copperwick.hcl"));
  // Tracing makes git write to standard error and still succeed.
  ctx->Env = {{"GIT_TRACE", "1"}};
  Recorder rec;
  Outcome out = evalCall({}, *ctx, rec.logger(), "get_repo_root()");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(text(out), repo.path());
  EXPECT_NE(rec.log.find("git rev-parse --show-toplevel resulted in stderr output: "), std::string::npos) << rec.log;
  EXPECT_NE(rec.log.find("trace: built-in: git rev-parse --show-toplevel"), std::string::npos) << rec.log;
}

TEST(GetWorkingDir, ModuleDirectoryUnderTheDownloadDirectory) {
  TempTree tree("working-dir");
  // The unit calls get_working_dir itself: the nested parse must not recurse.
  const std::string unitText =
      "terraform {\n  source = \"git::https://example.com/modules.git//vpc/app?ref=v1\"\n}\n"
      "locals {\n  here = get_working_dir()\n}\n";
  tree.write("live/a/copperwick.hcl", unitText);
  tree.write("live/b/copperwick.hcl", unitText);
  tree.write("live/plain/copperwick.hcl", "locals {\n  x = 1\n}\n");
  // Every context shares one download directory under the tree, so every result can be checked as
  // lying beneath it.
  auto contextIn = [&](const std::string& dir) {
    auto ctx = contextFor(tree.path(dir + "/copperwick.hcl"));
    ctx->DownloadDir = tree.path(".cache");
    return ctx;
  };

  Recorder rec;
  // The result lies under the download directory and ends in vpc/app, the subpath that follows the
  // double slash in the module source. The start and completion lines are logged.
  Outcome a = evalCall({}, *contextIn("live/a"), rec.logger(), "get_working_dir()");
  ASSERT_EQ(a.error, "");
  const std::string dirA = text(a);
  EXPECT_EQ(dirA.rfind(tree.path(".cache") + "/", 0), 0u) << dirA;
  EXPECT_EQ(platform::Base(dirA), "app") << dirA;
  EXPECT_EQ(platform::Base(platform::Dir(dirA)), "vpc") << dirA;
  EXPECT_NE(rec.log.find("Start processing get_working_dir built-in function"), std::string::npos);
  EXPECT_NE(rec.log.find("Complete processing get_working_dir built-in function"),
            std::string::npos);

  // Stable for one unit; another unit of the same module gets its own.
  EXPECT_EQ(text(evalWith(*contextIn("live/a"), "get_working_dir()")), dirA);
  // Another unit with the same source gets a different directory with the same final name, so
  // directories are per unit, not per module.
  const std::string dirB = text(evalWith(*contextIn("live/b"), "get_working_dir()"));
  EXPECT_NE(dirB, dirA);
  EXPECT_EQ(platform::Base(dirB), "app");

  // Without a module source the unit's own directory is the source.
  EXPECT_EQ(text(evalWith(*contextIn("live/plain"), "get_working_dir()"))
                .rfind(tree.path(".cache") + "/", 0),
            0u);

  // The configuration has to be on disk.
  Recorder missing;
  // The unit's directory does not exist, so the call fails. The completion line is logged even on
  // this failure path.
  Outcome gone = evalCall({}, *contextIn("live/none"), missing.logger(), "get_working_dir()");
  EXPECT_NE(gone.error.find("does not contain a copperwick.hcl file"), std::string::npos)
      << gone.error;
  EXPECT_NE(missing.log.find("Complete processing get_working_dir built-in function"),
            std::string::npos);
}

}  // namespace
}  // namespace cw::config
