// Framing of the input stream: which frames come out, what their methods are, and how
// the input ends.
#include "server/rpc/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/rpc/scanner.h"

namespace cw::rpc {
namespace {

std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A whole frame of exactly `total` bytes whose method is "big".
std::string frameOfSize(size_t total) {
  std::string prefix = R"({"method":"big","pad":")";
  std::string suffix = R"("})";
  size_t header = std::string("Content-Length: 65000\r\n\r\n").size();
  std::string body =
      prefix + std::string(total - header - prefix.size() - suffix.size(), 'x') + suffix;
  std::string f = frame(body);
  EXPECT_EQ(f.size(), total);
  return f;
}

// Feeds the scanner one chunk per read call and records the reads made.
struct ChunkReader {
  std::vector<std::string> chunks;
  size_t next = 0;
  size_t offset = 0;
  int reads = 0;
  std::ptrdiff_t operator()(char* buf, size_t cap) {
    ++reads;
    if (next == chunks.size()) return 0;
    std::string& c = chunks[next];
    size_t n = std::min(cap, c.size() - offset);
    std::copy_n(c.data() + offset, n, buf);
    offset += n;
    if (offset == c.size()) ++next, offset = 0;
    return static_cast<std::ptrdiff_t>(n);
  }
};

struct Outcome {
  std::vector<std::string> methods;  // "!" for a frame whose method could not be decoded
  bool framingError = false;         // the scanner stopped on an error, not at end of input
};

Outcome scanAll(std::vector<std::string> chunks) {
  ChunkReader reader{std::move(chunks)};
  Scanner scanner([&reader](char* b, size_t c) { return reader(b, c); });
  Outcome out;
  while (scanner.Scan()) {
    DecodedMessage m = DecodeMessage(scanner.Token());
    out.methods.push_back(m.error ? "!" : m.method);
  }
  out.framingError = scanner.Err().has_value();
  return out;
}

struct StreamCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> methods;
  bool framingError;
};

TEST(Framing, StreamOfFramesEndsWhereItShould) {
  const std::string a = frame(R"({"method":"a"})");
  const std::string b = frame(R"({"jsonrpc":"2.0","id":1,"method":"b"})");
  const std::string big = frameOfSize(kMaxFrameSize);
  const std::string tooBig = frameOfSize(kMaxFrameSize + 1);
  const std::vector<StreamCase> cases = {
      {"one frame", {a}, {"a"}, false},
      {"two frames in one read", {a + b}, {"a", "b"}, false},
      {"frame split across reads", {a.substr(0, 5), a.substr(5, 20), a.substr(25)}, {"a"}, false},
      {"input ends inside a body", {a + b.substr(0, b.size() - 1)}, {"a"}, false},
      {"input ends after the separator", {"Content-Length: 5\r\n\r\n"}, {}, false},
      {"second header line stops the input",
       {"Content-Length: 14\r\nContent-Type: application/json\r\n\r\n{\"method\":\"a\"}" + b},
       {},
       true},
      {"trailing blank after the length",
       {"Content-Length: 14 \r\n\r\n{\"method\":\"a\"}"},
       {},
       true},
      {"frames before a bad header still come out",
       {a + "Content-Length: x\r\n\r\n" + b},
       {"a"},
       true},
      {"header block shorter than 16 bytes", {"Length: 2\r\n\r\n{}"}, {}, true},
      {"negative length", {"Content-Length: -5\r\n\r\n" + b}, {}, true},
      {"length out of range", {"Content-Length: 99999999999999999999\r\n\r\n{}"}, {}, true},
      {"plus sign accepted", {"Content-Length: +14\r\n\r\n{\"method\":\"a\"}"}, {"a"}, false},
      {"name never compared", {"Content-Lengxx: 14\r\n\r\n{\"method\":\"a\"}"}, {"a"}, false},
      {"empty body is a frame that fails to decode",
       {"Content-Length: 0\r\n\r\n" + a},
       {"!", "a"},
       false},
      {"numeric method fails to decode", {frame(R"({"method":5})") + a}, {"!", "a"}, false},
      {"frame of exactly the limit", {a + big + b}, {"a", "big", "b"}, false},
      {"frame one byte over the limit", {a + tooBig + b}, {"a"}, true},
      {"large announced length waits, then input ends",
       {"Content-Length: 100000\r\n\r\n{}"},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome got = scanAll(c.chunks);
    EXPECT_EQ(got.methods, c.methods);
    EXPECT_EQ(got.framingError, c.framingError);
  }
}

TEST(Framing, SplitReturnsWholeFrameWithHeader) {
  // 18-byte header announcing 17, separator, 17-byte body: one 39-byte token.
  const std::string body = R"({"method":"abcd"})";
  ASSERT_EQ(body.size(), 17u);
  const std::string data = "Content-Length: 17\r\n\r\n" + body + "Content-Length: 2";
  SplitResult r = Split(data, false);
  ASSERT_TRUE(r.token);
  EXPECT_EQ(r.advance, 39u);
  EXPECT_EQ(*r.token, data.substr(0, 39));
  DecodedMessage m = DecodeMessage(*r.token);
  EXPECT_FALSE(m.error);
  EXPECT_EQ(m.method, "abcd");
  EXPECT_EQ(m.content, body);

  // The separator and part of the body are not enough.
  SplitResult partial = Split(data.substr(0, 30), false);
  EXPECT_FALSE(partial.token);
  EXPECT_FALSE(partial.error);
  EXPECT_EQ(partial.advance, 0u);
}

TEST(Framing, BufferedFramesNeedNoFurtherRead) {
  ChunkReader reader{{frame(R"({"method":"a"})") + frame(R"({"method":"b"})")}};
  Scanner scanner([&reader](char* b, size_t c) { return reader(b, c); });
  ASSERT_TRUE(scanner.Scan());
  EXPECT_EQ(reader.reads, 1);
  ASSERT_TRUE(scanner.Scan());
  EXPECT_EQ(reader.reads, 1);
  EXPECT_EQ(DecodeMessage(scanner.Token()).method, "b");
  EXPECT_FALSE(scanner.Scan());
  EXPECT_FALSE(scanner.Err());
}

TEST(Framing, OversizedFrameReportsTokenTooLong) {
  ChunkReader reader{{frameOfSize(kMaxFrameSize + 1)}};
  Scanner scanner([&reader](char* b, size_t c) { return reader(b, c); });
  EXPECT_FALSE(scanner.Scan());
  ASSERT_TRUE(scanner.Err());
  EXPECT_EQ(*scanner.Err(), "token too long");
  EXPECT_FALSE(scanner.Scan());
}

struct DecodeCase {
  const char* body;
  const char* method;  // nullptr: DecodeMessage fails
};

TEST(Framing, DecodeMessageReadsOnlyTopLevelMethod) {
  const std::vector<DecodeCase> cases = {
      {R"({"method":"x"})", "x"},
      {R"({})", ""},
      {R"(null)", ""},
      {R"({"method":null})", ""},
      {R"({"METHOD":"x"})", "x"},
      {R"({"method":"a","Method":"b"})", "b"},
      {R"({"params":{"method":"inner"},"method":"outer"})", "outer"},
      {R"({"params":{"method":5}})", ""},
      {R"({"method":5})", nullptr},
      {R"({"method":{"a":1}})", nullptr},
      {R"({"method":["x"]})", nullptr},
      {R"([{"method":"x"}])", nullptr},
      {R"("text")", nullptr},
      {R"({"method":"x"} {})", nullptr},
      {R"({"method":"x")", nullptr},
      {R"()", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string f = frame(c.body);  // the content views it
    DecodedMessage m = DecodeMessage(f);
    if (c.method) {
      EXPECT_FALSE(m.error) << *m.error;
      EXPECT_EQ(m.method, c.method);
      EXPECT_EQ(m.content, c.body);
    } else {
      EXPECT_TRUE(m.error);
    }
  }
  DecodedMessage noSeparator = DecodeMessage("Content-Length: 2\r\n{}");
  ASSERT_TRUE(noSeparator.error);
  EXPECT_EQ(*noSeparator.error, "did not find separator");
}

TEST(Framing, InvalidUtf8IsRepairedNotLost) {
  const std::string f = frame("{\"method\":\"x\",\"text\":\"caf\xE9\"}");
  DecodedMessage m = DecodeMessage(f);
  ASSERT_FALSE(m.error) << *m.error;
  EXPECT_EQ(m.method, "x");
  EXPECT_EQ(m.content, "{\"method\":\"x\",\"text\":\"caf\xEF\xBF\xBD\"}");
}

TEST(Framing, EncodeMessageCountsBytesAndEscapesLikeTheWire) {
  struct Case {
    nlohmann::ordered_json msg;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{"id", 1}, {"result", nullptr}}, frame(R"({"id":1,"result":null})")},
      {{{"t", "é€"}}, "Content-Length: 13\r\n\r\n{\"t\":\"é€\"}"},
      {{{"t", "a<b>&c"}}, frame(R"({"t":"a\u003cb\u003e\u0026c"})")},
      {{{"t", "\b\f\n\\b"}}, frame(R"({"t":"\u0008\u000c\n\\b"})")},
      {{{"t", "\u2028\u2029"}}, frame(R"({"t":"\u2028\u2029"})")},
      {{{"t", "\xFF"}}, frame("{\"t\":\"\xEF\xBF\xBD\"}")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeMessage(c.msg), c.want);
  }
}

}  // namespace
}  // namespace cw::rpc
