// The server log: level names, JSON and text line layouts, and the log file.
#include "server/logger/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "server/logger/format.h"

namespace cw::logger {
namespace {

namespace fs = std::filesystem;

// A level between named levels is named for the nearest named level at or below it plus the
// difference: 5 is WARN+1. Levels below DEBUG count down from DEBUG, so -6 is DEBUG-2, and levels
// above ERROR count up from ERROR.
TEST(Logger, LevelNamesCountFromTheNearestNamedLevelBelow) {
  const std::vector<std::pair<LogLevel, const char*>> cases = {
      {-4, "DEBUG"}, {0, "INFO"},     {4, "WARN"},     {8, "ERROR"},    {2, "INFO+2"},
      {5, "WARN+1"}, {-3, "DEBUG+1"}, {-6, "DEBUG-2"}, {12, "ERROR+4"}, {3, "INFO+3"},
  };
  for (const auto& [level, want] : cases) EXPECT_EQ(LevelName(level), want) << level;
}

// Sets TZ for the test's scope and restores the earlier value, or unsets it if there was none;
// tzset runs after each change so the C time functions read the new zone.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// 2026-01-02T03:04:05.006Z
TimePoint fixedTime() {
  // Six milliseconds past a whole second shows that fractions print as three digits, ".006".
  return TimePoint(std::chrono::seconds(1767323045)) + std::chrono::milliseconds(6);
}

// A type with an Error() method: ToValue logs it as the text that method returns, as the "error"
// attribute below shows.
struct Thrower {
  std::string Error() const { return "boom failed"; }
};

struct LineCase {
  const char* name;
  LogLevel level;
  const char* msg;
  std::vector<Attr> attrs;
  const char* json;
  const char* text;
};

// Each case gives one record in both layouts; JSON writes time, level and msg first, then the
// attributes in the given order, and text quotes a value only when needed, as for a space, '=',
// quotes, control bytes or an empty string.
TEST(Logger, RecordsAreLaidOutAsJsonOrTextLines) {
  // UTC makes the timestamp end in Z.
  ZoneGuard utc("UTC");
  nlohmann::ordered_json position = {{"line", 1}, {"character", 2}};
  const std::vector<LineCase> cases = {
      {"no pairs",
       kInfo,
       "Initializing copperwick-ls",
       {},
       R"({"time":"2026-01-02T03:04:05.006Z","level":"INFO","msg":"Initializing copperwick-ls"})",
       R"(time=2026-01-02T03:04:05.006Z level=INFO msg="Initializing copperwick-ls")"},
      {"value kinds in order",
       kDebug,
       "Opened",
       {{"URI", ToValue("file:///a b")},
        {"Version", ToValue(3)},
        {"ok", ToValue(true)},
        {"n", ToValue(2.5)},
        {"u", ToValue(7u)}},
       R"({"time":"2026-01-02T03:04:05.006Z","level":"DEBUG","msg":"Opened","URI":"file:///a b","Version":3,"ok":true,"n":2.5,"u":7})",
       R"(time=2026-01-02T03:04:05.006Z level=DEBUG msg=Opened URI="file:///a b" Version=3 ok=true n=2.5 u=7)"},
      {"errors as their text, other values as JSON",
       kError,
       "Failed",
       {{"err", ToValue(Err{"bad \"id\""})},
        {"error", ToValue(Thrower{})},
        {"Position", ToValue(position)},
        {"Range", ToValue(std::optional<int>())},
        {"p", ToValue(static_cast<const char*>(nullptr))}},
       R"({"time":"2026-01-02T03:04:05.006Z","level":"ERROR","msg":"Failed","err":"bad \"id\"","error":"boom failed","Position":{"line":1,"character":2},"Range":null,"p":null})",
       R"(time=2026-01-02T03:04:05.006Z level=ERROR msg=Failed err="bad \"id\"" error="boom failed" Position="{\"line\":1,\"character\":2}" Range=null p=null)"},
      {"in-between level, escapes",
       2,
       "x=y",
       {{"text", ToValue("a\nb\t\x01\xFF")}, {"empty", ToValue("")}},
       R"({"time":"2026-01-02T03:04:05.006Z","level":"INFO+2","msg":"x=y","text":"a\nb\t\u0001\ufffd","empty":""})",
       R"(time=2026-01-02T03:04:05.006Z level=INFO+2 msg="x=y" text="a\nb\t\x01\xff" empty="")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatJsonLine(fixedTime(), c.level, c.msg, c.attrs), std::string(c.json) + "\n");
    EXPECT_EQ(FormatTextLine(fixedTime(), c.level, c.msg, c.attrs), std::string(c.text) + "\n");
  }
}

TEST(Logger, TimestampsCarryTheLocalOffset) {
  // In the POSIX TZ form the offset counts westward, so "XST-05:30" is 5:30 ahead of UTC, and the
  // time both shifts and ends in "+05:30".
  ZoneGuard zone("XST-05:30");
  EXPECT_EQ(FormatRfc3339Millis(fixedTime()), "2026-01-02T08:34:05.006+05:30");
  // The default layout uses slashed dates and whole seconds, and writes no keys for time, level
  // and message, only for the attributes.
  EXPECT_EQ(FormatDefaultLine(fixedTime(), kError, "Failed to open log file",
                              std::vector<Attr>{{"error", ToValue(Err{"open /: is a directory"})}}),
            "2026/01/02 08:34:05 ERROR Failed to open log file error=\"open /: is a directory\"\n");
}

class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own directory, named by process id and test name and wiped before and
    // after, so reruns and parallel processes never share files.
    dir_ =
        fs::temp_directory_path() / ("cw_logger_test_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One JSON record per line; nlohmann's parse throws on any line that is not a whole JSON value.
  static std::vector<nlohmann::json> lines(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::istringstream in(read(p));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  fs::path dir_;
};

TEST_F(LogFile, AppendsToAnExistingFileAndFiltersByLevel) {
  fs::path path = dir_ / "ls.log";
  // This earlier text must survive, which shows the logger appends rather than truncating.
  std::ofstream(path) << "earlier line\n";
  OpenResult r = OpenLogger(path.string(), kWarn);
  ASSERT_TRUE(r.logger) << r.error.value_or("");
  EXPECT_EQ(r.logger->Level(), kWarn);
  EXPECT_NE(r.logger->Writer(), nullptr);
  r.logger->Debug("Received msg", "method", "x");
  r.logger->Info("Initializing copperwick-ls");
  r.logger->Warn("Dependency does not exist", "dependency", "vpc");
  r.logger->Error("Failed to write response", "error", Err{"broken pipe"});
  // Close reports no error.
  EXPECT_FALSE(r.logger->Close());

  std::string all = read(path);
  ASSERT_EQ(all.rfind("earlier line\n", 0), 0u) << all;
  // 13 is the length of "earlier line\n", so only the logger's own lines are parsed.
  std::istringstream in(all.substr(13));
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::ordered_json::parse(line);
    std::string keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys += it.key() + ",";
    got.push_back(j["level"].get<std::string>() + " " + j["msg"].get<std::string>() + " " + keys);
  }
  // At kWarn the debug and info records are dropped, and each kept record lists its keys as time,
  // level, msg, then its attributes.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "WARN Dependency does not exist time,level,msg,dependency,",
                     "ERROR Failed to write response time,level,msg,error,",
                 }));
}

TEST_F(LogFile, NewFileGetsReadWriteForAllBeforeTheUmask) {
  fs::path path = dir_ / "new.log";
  // With a 022 umask, a file created with mode 0666 ends up 0644; the old mask is restored right
  // after the open so the process mask does not change.
  mode_t old = ::umask(022);
  OpenResult r = OpenLogger(path.string(), kInfo);
  ::umask(old);
  ASSERT_TRUE(r.logger);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(r.logger->Close());
}

TEST_F(LogFile, UnopenablePathIsAnErrorValue) {
  // A directory and a path under a missing directory both fail to open as files; either way no
  // logger is returned and the error text contains the path.
  for (const fs::path& p : {dir_, dir_ / "missing" / "x.log"}) {
    OpenResult r = OpenLogger(p.string(), kInfo);
    EXPECT_FALSE(r.logger);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find(p.string()), std::string::npos) << *r.error;
  }
}

TEST_F(LogFile, RecordsFromManyThreadsNeverInterleave) {
  fs::path path = dir_ / "threads.log";
  OpenResult r = OpenLogger(path.string(), kDebug);
  ASSERT_TRUE(r.logger);
  // Four threads log 200 records of about 3000 bytes each; all 800 lines must parse on their own,
  // which fails if two writes mix inside a line.
  std::string payload(3000, 'p');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        r.logger->Info("record", "thread", t, "i", i, "payload", payload);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(r.logger->Close());
  std::vector<nlohmann::json> got = lines(path);  // throws on a torn line
  EXPECT_EQ(got.size(), 800u);
}

TEST(Logger, StandardErrorLoggerHasNoWriterAndWritesText) {
  // An empty path logs to standard error in the text layout, with no file writer, and still
  // filters by level.
  OpenResult r = OpenLogger("", kInfo);
  ASSERT_TRUE(r.logger);
  EXPECT_EQ(r.logger->Writer(), nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.logger->Debug("hidden");
  r.logger->Info("shown", "k", "v");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err.find("hidden"), std::string::npos);
  EXPECT_NE(err.find(" level=INFO msg=shown k=v\n"), std::string::npos) << err;
  EXPECT_FALSE(r.logger->Close());
}

}  // namespace
}  // namespace cw::logger
