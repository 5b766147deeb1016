// Log level names and the two environment settings.
#include "server/settings/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cw::settings {
namespace {

struct LevelCase {
  const char* text;
  logger::LogLevel want;
  bool ok;
};

TEST(Settings, ParseLevelAcceptsNamesInAnyCaseWithSignedOffsets) {
  // The four names map to DEBUG -4, INFO 0, WARN 4 and ERROR 8 in any letter case. A sign and
  // decimal digits may follow with no blanks and add the offset, so "warn+1" is 5 and "debug-10"
  // is -14, and leading zeros are allowed. A sign with no digits, a doubled sign, blanks, an
  // unknown name or an offset that overflows fails with level 0.
  const std::vector<LevelCase> cases = {
      {"DEBUG", -4, true},     {"debug", -4, true},
      {"Info", 0, true},       {"WARN", 4, true},
      {"error", 8, true},      {"warn+1", 5, true},
      {"WARN-1", 3, true},     {"info+2", 2, true},
      {"debug-10", -14, true}, {"error+0", 8, true},
      {"warn+01", 5, true},    {"verbose", 0, false},
      {"warning", 0, false},   {"", 0, false},
      {"warn+", 0, false},     {"warn+x", 0, false},
      {"warn 1", 0, false},    {"warn+1 ", 0, false},
      {" warn", 0, false},     {"warn++1", 0, false},
      {"+1", 0, false},        {"error+9223372036854775807", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ParsedLevel got = ParseLevel(c.text);
    // Success means no error text; the text is printed when the expectation fails.
    EXPECT_EQ(!got.error.has_value(), c.ok) << got.error.value_or("");
    EXPECT_EQ(got.level, c.want);
  }
}

struct LoadCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::string wantFile;
  logger::LogLevel wantLevel;
  bool wantComplaint;  // "Failed to parse log level" on standard error
};

TEST(Settings, LoadReadsTheEnvironment) {
  // An empty CW_LS_LOG_LEVEL is treated as unset and raises no complaint. CW_LS_LOG is taken
  // verbatim, blanks included. A bad level falls back to INFO, the complaint quotes the rejected
  // text, and the log file still loads.
  const std::vector<LoadCase> cases = {
      {"nothing set", {}, "", logger::kInfo, false},
      {"empty level", {{"CW_LS_LOG_LEVEL", ""}}, "", logger::kInfo, false},
      {"file taken as is", {{"CW_LS_LOG", " /tmp/x.log "}}, " /tmp/x.log ", logger::kInfo, false},
      {"lower-case debug", {{"CW_LS_LOG_LEVEL", "debug"}}, "", logger::kDebug, false},
      {"offset", {{"CW_LS_LOG_LEVEL", "warn+1"}}, "", 5, false},
      {"bad level keeps INFO",
       {{"CW_LS_LOG_LEVEL", "verbose"}, {"CW_LS_LOG", "f"}},
       "f",
       logger::kInfo,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard error is captured around each LoadFrom, so each case's complaint, or its silence,
    // is checked on its own.
    testing::internal::CaptureStderr();
    // The lookup answers from the case's map and returns nullopt for any name not in it.
    Config got = LoadFrom([&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.logFile, c.wantFile);
    EXPECT_EQ(got.logLevel, c.wantLevel);
    if (c.wantComplaint) {
      EXPECT_NE(err.find(" ERROR Failed to parse log level error="), std::string::npos) << err;
      EXPECT_NE(err.find("verbose"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST(Settings, CommandTimeoutIsAPositiveDurationOrLeftUnset) {
  using std::chrono::milliseconds;
  struct Case {
    const char* text;
    std::optional<milliseconds> want;
  };
  // A bare number is seconds, so "30" is 30000 ms, and the s, ms and m suffixes scale it ("2m" is
  // 120000 ms). Zero, negative, fractional, spaced, hour-suffixed and very large values give
  // nullopt.
  const Case cases[] = {
      {"30", milliseconds(30000)}, {"30s", milliseconds(30000)}, {"250ms", milliseconds(250)},
      {"2m", milliseconds(120000)}, {"0", std::nullopt},         {"0ms", std::nullopt},
      {"-1", std::nullopt},         {"1.5s", std::nullopt},      {"s", std::nullopt},
      {"10 s", std::nullopt},       {"10h", std::nullopt},       {"1234567890", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDuration(c.text), c.want);
    testing::internal::CaptureStderr();
    Config got = LoadFrom([&](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "CW_LS_COMMAND_TIMEOUT") return c.text;
      return std::nullopt;
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.commandTimeout, c.want);
    // A complaint is printed exactly when the text is rejected, and a rejected value leaves the
    // timeout unset.
    EXPECT_EQ(err.find(" ERROR Failed to parse command timeout error=") != std::string::npos, !c.want) << err;
  }
  // With the variable unset, the timeout stays unset.
  EXPECT_EQ(LoadFrom([](const char*) { return std::nullopt; }).commandTimeout, std::nullopt);
}

}  // namespace
}  // namespace cw::settings
