// The library logger with the JSON line layout, levels, and the line writer.
#include <gtest/gtest.h>

#include <regex>

#include "cwlog/line_writer.h"
#include "cwlog/logger.h"

namespace cw::cwlog {
namespace {

// A logger writing JSON lines into `out`, at `level`.
Logger jsonLogger(std::string& out, Level level) {
  // The output callback appends each formatted chunk to `out` and returns an empty Error, which
  // the logger takes as success; `out` is captured by reference, so it must outlive the returned
  // Logger.
  return New({WithOutput([&out](std::string_view b) {
                out.append(b);
                return cw::Error();
              }),
              WithLevel(level), WithFormatter(NewJSONFormatter())});
}

// The line without its time pair, which changes from run to run.
std::string withoutTime(const std::string& line) {
  // The pattern covers the digits, `T`, colons, `+`, `Z` and `-` of a timestamp, so the value
  // becomes "T" and the expected lines below can be compared as plain strings.
  return std::regex_replace(line, std::regex("\"time\":\"[0-9T:+Z-]+\""), "\"time\":\"T\"");
}

// The logger runs at Trace so every Info record is written, and each case gets a fresh buffer. The
// cases pin the pair order (time, level, then the field pair, then msg), the renaming of `prefix`
// to `working-dir`, `tf-path` reduced to its last path element, and args written as a JSON array.
// They also show that only these three fields are written at all, and that an empty message or an
// empty field leaves out its pair.
TEST(JSONLayout, Lines) {
  struct Case {
    const char* name;
    Fields fields;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {"plain record", {}, "hello", "{\"time\":\"T\", \"level\":\"info\", \"msg\":\"hello\"}\n"},
      {"working dir between level and msg",
       {{"prefix", std::string("/units/app")}},
       "m",
       "{\"time\":\"T\", \"level\":\"info\", \"working-dir\":\"/units/app\", \"msg\":\"m\"}\n"},
      {"tf-path keeps only the last element",
       {{"tf-path", std::string("/usr/bin/tofu")}},
       "m",
       "{\"time\":\"T\", \"level\":\"info\", \"tf-path\":\"tofu\", \"msg\":\"m\"}\n"},
      {"command args as an array",
       {{"tf-command-args", std::vector<std::string>{"plan", "-out=\"x\""}}},
       "m",
       "{\"time\":\"T\", \"level\":\"info\", \"tf-command-args\":[\"plan\",\"-out=\\\"x\\\"\"], \"msg\":\"m\"}\n"},
      {"quotes, newlines and html characters escaped", {}, "a \"b\"\n<c>&",
       "{\"time\":\"T\", \"level\":\"info\", \"msg\":\"a \\\"b\\\"\\n\\u003cc\\u003e\\u0026\"}\n"},
      {"empty message has no msg pair", {}, "", "{\"time\":\"T\", \"level\":\"info\"}\n"},
      {"empty field has no pair", {{"prefix", std::string()}}, "m",
       "{\"time\":\"T\", \"level\":\"info\", \"msg\":\"m\"}\n"},
      {"other fields are not written", {{"unit", std::string("x")}}, "m",
       "{\"time\":\"T\", \"level\":\"info\", \"msg\":\"m\"}\n"},
      {"colour escapes arrive escaped", {}, "\x1b[31mred", "{\"time\":\"T\", \"level\":\"info\", \"msg\":\"\\u001b[31mred\"}\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    // WithFields returns a logger carrying the case's fields, so no field leaks into the next
    // case.
    jsonLogger(out, Level::Trace).WithFields(c.fields).Info(c.message);
    EXPECT_EQ(withoutTime(out), c.want) << c.name;
  }
}

TEST(JSONLayout, TimeIsRFC3339WholeSeconds) {
  std::string out;
  jsonLogger(out, Level::Trace).Info("x");
  // Only the start of the line is matched: seconds without a fraction, then either `Z` or a
  // `+hh:mm`/`-hh:mm` offset, then the separator before the level pair.
  EXPECT_TRUE(std::regex_search(out, std::regex(
      "^\\{\"time\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})\", ")))
      << out;
}

// Levels run from stderr through stdout, error, warn, info and debug to trace; an Error threshold
// keeps the first three and drops the rest.
TEST(Logger, ThresholdKeepsLevelsUpToIt) {
  std::string out;
  Logger l = jsonLogger(out, Level::Error);
  l.Log(Level::Stderr, "a");
  l.Log(Level::Stdout, "b");
  l.Error("c");
  l.Warn("d");
  l.Info("e");
  l.Debug("f");
  l.Trace("g");
  std::string levels;
  // Each pass finds the next level pair, keeps its captured name, and sets `out` to the text after
  // the match so the search moves on; the loop ends when no pair is left.
  for (std::smatch m; std::regex_search(out, m, std::regex("\"level\":\"([a-z]+)\"")); out = m.suffix())
    levels += m[1].str() + " ";
  EXPECT_EQ(levels, "stderr stdout error ");
  EXPECT_EQ(l.Level(), Level::Error);
}

// WithField copies share one threshold with `base`, so raising it to debug is seen through `copy`;
// Clone gets its own threshold and stays at Error.
TEST(Logger, WithCopiesShareThresholdCloneDoesNot) {
  std::string out;
  Logger base = jsonLogger(out, Level::Error);
  Logger copy = base.WithField("prefix", std::string("d"));
  Logger clone = base.Clone();
  // SetLevel returns an Error that is false on success.
  ASSERT_FALSE(base.SetLevel("debug"));
  EXPECT_EQ(copy.Level(), Level::Debug);
  EXPECT_EQ(clone.Level(), Level::Error);
}

// Infof formats printf-style, Infoln joins its arguments with a space ("a 1"), and Info
// concatenates them with no separator ("ab").
TEST(Logger, FormatVariants) {
  std::string out;
  Logger l = jsonLogger(out, Level::Trace);
  l.Infof("%s=%d", "n", 3);
  l.Infoln("a", 1);
  l.Info("a", "b");
  EXPECT_NE(out.find("\"msg\":\"n=3\""), std::string::npos);
  EXPECT_NE(out.find("\"msg\":\"a 1\""), std::string::npos);
  EXPECT_NE(out.find("\"msg\":\"ab\""), std::string::npos);
}

TEST(ParseLevel, NamesIgnoreCaseAndErrorListsThem) {
  EXPECT_EQ(ParseLevel("WARN").level, Level::Warn);
  EXPECT_FALSE(ParseLevel("WARN").error);
  EXPECT_EQ(ParseLevel("warning").error.Message(),
            "invalid level \"warning\", supported levels: stderr, stdout, error, warn, info, debug, trace");
  // Numbers out of range map to Stderr, and an enum value outside the known levels maps to number
  // 0.
  EXPECT_EQ(LevelFromNumber(99), Level::Stderr);
  EXPECT_EQ(LevelNumber(static_cast<Level>(9)), 0);
}

TEST(LineWriter, OneRecordPerNonEmptyLine) {
  std::string out;
  // The options are the logger, the level each line is logged at, the separator, and no parser.
  // "first\n\nsecond\n" splits into "first", "", "second" and "", and only the two non-empty parts
  // become records.
  LineWriter w({jsonLogger(out, Level::Trace), Level::Error, "\n", {}});
  EXPECT_FALSE(w.Write("first\n\nsecond\n"));
  EXPECT_EQ(withoutTime(out),
            "{\"time\":\"T\", \"level\":\"error\", \"msg\":\"first\"}\n"
            "{\"time\":\"T\", \"level\":\"error\", \"msg\":\"second\"}\n");
}

TEST(LineWriter, ParseFailureEndsTheWriteAndColourIsReset) {
  std::string out;
  // The parser's error is returned from Write, and nothing is logged for that line.
  LineWriter failing({jsonLogger(out, Level::Trace), Level::Info, "\n",
                      [](std::string_view) { return ParsedMessage{"", {}, {}, cw::Error::New("bad line")}; }});
  EXPECT_EQ(failing.Write("x\n").Message(), "bad line");
  LineWriter plain({jsonLogger(out, Level::Trace), Level::Info, "", {}});
  EXPECT_FALSE(plain.Write("\x1b[1mbold"));
  EXPECT_NE(out.find("\\u001b[1mbold\\u001b[0m"), std::string::npos) << out;
}

}  // namespace
}  // namespace cw::cwlog
