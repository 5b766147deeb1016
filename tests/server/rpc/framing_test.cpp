// Framing of the input stream: which frames come out, what their methods are, and how
// the input ends.
#include "server/rpc/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/rpc/scanner.h"

namespace cw::rpc {
namespace {

// Builds one wire frame whose Content-Length is the body's byte count. For the 14-byte body
// {"method":"a"} the header line is 18 bytes and the separator 4, so the frame is 36 bytes.
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A frame whose body is exactly `bodySize` bytes and whose method is "big".
std::string frameWithBody(size_t bodySize) {
  // The prefix is 23 bytes and the suffix 2, so bodySize must be at least 25 or the padding count
  // wraps around. A bodySize of 1000 gives 975 'x' bytes of padding.
  std::string prefix = R"({"method":"big","pad":")";
  std::string suffix = R"("})";
  return frame(prefix + std::string(bodySize - prefix.size() - suffix.size(), 'x') + suffix);
}

// Feeds the scanner one chunk per read call and records the reads made.
struct ChunkReader {
  std::vector<std::string> chunks;
  // next indexes the current chunk, and offset counts the bytes of it already handed out.
  size_t next = 0;
  size_t offset = 0;
  // Counts every call, including the ones that return 0 after the last chunk.
  int reads = 0;
  // Each call copies from one chunk only, so every chunk boundary is also a read boundary. A chunk
  // larger than cap is handed out over several calls. Once all chunks are used, every call returns
  // 0, which the scanner sees as end of input.
  std::ptrdiff_t operator()(char* buf, size_t cap) {
    ++reads;
    if (next == chunks.size()) return 0;
    std::string& c = chunks[next];
    size_t n = std::min(cap, c.size() - offset);
    std::copy_n(c.data() + offset, n, buf);
    offset += n;
    // A drained chunk moves on to the next one with offset reset, so the next call starts on fresh
    // bytes.
    if (offset == c.size()) ++next, offset = 0;
    return static_cast<std::ptrdiff_t>(n);
  }
};

struct Outcome {
  // The method of each frame: "!" for one whose method could not be decoded, "skipped N" for
  // one read past because its body of N bytes is over the limit.
  std::vector<std::string> methods;
  bool framingError = false;  // the scanner stopped on an error, not at end of input
  size_t unfinished = 0;      // bytes of a frame cut off by the end of input
};

// The small limit lets the tests reach the oversized path with short inputs.
constexpr uint64_t kTestLimit = 1000;

// Runs a fresh Scanner over the chunks until Scan returns false and records each frame's skip or
// decoded method. Afterwards, Err tells a framing error from a clean end, and Unfinished gives the
// bytes of a frame the input cut short.
Outcome scanAll(std::vector<std::string> chunks, uint64_t limit = kTestLimit) {
  ChunkReader reader{std::move(chunks)};
  // The lambda holds reader by reference; both live until scanAll returns.
  Scanner scanner([&reader](char* b, size_t c) { return reader(b, c); }, limit);
  Outcome out;
  while (scanner.Scan()) {
    // A frame over the limit comes out of Scan with its announced size in Skipped. It is recorded
    // as a skip and is not decoded.
    if (scanner.Skipped()) {
      out.methods.push_back("skipped " + std::to_string(*scanner.Skipped()));
      continue;
    }
    DecodedMessage m = DecodeMessage(scanner.Token());
    out.methods.push_back(m.error ? "!" : m.method);
  }
  out.framingError = scanner.Err().has_value();
  out.unfinished = scanner.Unfinished();
  return out;
}

struct StreamCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> methods;
  bool framingError;
  // Defaults to 0, so cases whose input ends on a frame boundary can leave it out.
  size_t unfinished = 0;
};

TEST(Framing, StreamOfFramesEndsWhereItShould) {
  const std::string a = frame(R"({"method":"a"})");
  const std::string b = frame(R"({"jsonrpc":"2.0","id":1,"method":"b"})");
  // big's body is exactly kTestLimit (1000) bytes and still comes out as "big", while tooBig's
  // 1001 bytes are read past, so a body equal to the limit is accepted.
  const std::string big = frameWithBody(kTestLimit);
  const std::string tooBig = frameWithBody(kTestLimit + 1);
  // Worked sizes: "Content-Length: 5" plus the 4-byte separator makes the 21 unfinished bytes, and
  // "Content-Length: 900\r\n\r\n{}" makes 25. 99999999999999999999 does not fit in 64 bits and is
  // an error, while 18446744073709551615, the largest 64-bit value, parses and is read past as
  // oversized. A cut inside an oversized frame still reports the skip and leaves nothing
  // unfinished.
  const std::vector<StreamCase> cases = {
      {"one frame", {a}, {"a"}, false},
      {"two frames in one read", {a + b}, {"a", "b"}, false},
      {"frame split across reads", {a.substr(0, 5), a.substr(5, 20), a.substr(25)}, {"a"}, false},
      {"input ends inside a body", {a + b.substr(0, b.size() - 1)}, {"a"}, false, b.size() - 1},
      {"input ends after the separator", {"Content-Length: 5\r\n\r\n"}, {}, false, 21},
      {"other headers are ignored",
       {"Content-Length: 14\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n"
        "{\"method\":\"a\"}" +
        b},
       {"a", "b"},
       false},
      {"a header before the length",
       {"Content-Type: application/json\r\nContent-Length: 14\r\n\r\n{\"method\":\"a\"}"},
       {"a"},
       false},
      {"header names in any letter case",
       {"content-length: 14\r\n\r\n{\"method\":\"a\"}CONTENT-LENGTH: 14\r\n\r\n{\"method\":\"b\"}"},
       {"a", "b"},
       false},
      {"blanks around the length",
       {"Content-Length:  14 \r\n\r\n{\"method\":\"a\"}"},
       {"a"},
       false},
      {"plus sign accepted", {"Content-Length: +14\r\n\r\n{\"method\":\"a\"}"}, {"a"}, false},
      {"the same length twice",
       {"Content-Length: 14\r\nContent-Length: 14\r\n\r\n{\"method\":\"a\"}"},
       {"a"},
       false},
      {"frames before a bad length still come out",
       {a + "Content-Length: x\r\n\r\n" + b},
       {"a"},
       true},
      {"no Content-Length", {"Content-Type: text/plain\r\n\r\n{}" + a}, {}, true},
      {"a misspelt Content-Length is no length", {"Content-Lengxx: 14\r\n\r\n{}"}, {}, true},
      {"header line without a colon", {"Content-Length: 2\r\nnonsense\r\n\r\n{}"}, {}, true},
      {"two different lengths", {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}"}, {}, true},
      {"negative length", {"Content-Length: -5\r\n\r\n" + b}, {}, true},
      {"length out of range", {"Content-Length: 99999999999999999999\r\n\r\n{}"}, {}, true},
      {"header block that never ends", {std::string(kMaxHeaderBlockSize + 4, 'h')}, {}, true},
      {"empty body is a frame that fails to decode",
       {"Content-Length: 0\r\n\r\n" + a},
       {"!", "a"},
       false},
      {"numeric method fails to decode", {frame(R"({"method":5})") + a}, {"!", "a"}, false},
      {"frame of exactly the limit", {a + big + b}, {"a", "big", "b"}, false},
      {"frame over the limit is read past", {a + tooBig + b}, {"a", "skipped 1001", "b"}, false},
      {"frame over the limit arriving in pieces",
       {a + tooBig.substr(0, 30), tooBig.substr(30, 500), tooBig.substr(530) + b},
       {"a", "skipped 1001", "b"},
       false},
      {"input ends inside a frame over the limit",
       {a + tooBig.substr(0, 100)},
       {"a", "skipped 1001"},
       false},
      {"huge announced length is read past",
       {"Content-Length: 18446744073709551615\r\n\r\n{}"},
       {"skipped 18446744073709551615"},
       false},
      {"large announced length under the limit waits, then input ends",
       {"Content-Length: 900\r\n\r\n{}"},
       {},
       false,
       25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case scans with kTestLimit.
    Outcome got = scanAll(c.chunks);
    EXPECT_EQ(got.methods, c.methods);
    EXPECT_EQ(got.framingError, c.framingError);
    EXPECT_EQ(got.unfinished, c.unfinished);
  }
}

TEST(Framing, FramesOfManyMegabytesComeOutWhole) {
  // A document of several MiB sent in one frame, read in pipe-sized pieces.
  const std::string huge = frameWithBody(5u << 20);
  std::vector<std::string> chunks;
  // With 65536-byte pieces, the 5 MiB body (5,242,880 bytes) plus its 27-byte header takes 81
  // chunks, the last one 27 bytes long. The following frame gets a chunk of its own.
  for (size_t at = 0; at < huge.size(); at += 65536) chunks.push_back(huge.substr(at, 65536));
  chunks.push_back(frame(R"({"method":"after"})"));
  // Passing kMaxContentLength instead of the small test limit means "big" comes out whole only if
  // that limit is at least 5 MiB.
  Outcome got = scanAll(chunks, kMaxContentLength);
  EXPECT_EQ(got.methods, (std::vector<std::string>{"big", "after"}));
  EXPECT_FALSE(got.framingError);
}

TEST(Framing, SplitReturnsWholeFrameWithHeader) {
  // 18-byte header announcing 17, separator, 17-byte body: one 39-byte token.
  const std::string body = R"({"method":"abcd"})";
  ASSERT_EQ(body.size(), 17u);
  const std::string data = "Content-Length: 17\r\n\r\n" + body + "Content-Length: 2";
  // The 39-byte token covers header, separator and body, and advance tells the caller how many
  // bytes to drop. The trailing incomplete "Content-Length: 2" is not consumed.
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

// Both frames arrive in one chunk, so the second Scan must be served from the scanner's buffer and
// reads stays at 1.
TEST(Framing, BufferedFramesNeedNoFurtherRead) {
  ChunkReader reader{{frame(R"({"method":"a"})") + frame(R"({"method":"b"})")}};
  Scanner scanner([&reader](char* b, size_t c) { return reader(b, c); });
  ASSERT_TRUE(scanner.Scan());
  EXPECT_EQ(reader.reads, 1);
  ASSERT_TRUE(scanner.Scan());
  EXPECT_EQ(reader.reads, 1);
  EXPECT_EQ(DecodeMessage(scanner.Token()).method, "b");
  // The third Scan finds the reader returning 0 and ends without an error.
  EXPECT_FALSE(scanner.Scan());
  EXPECT_FALSE(scanner.Err());
}

struct DecodeCase {
  const char* body;
  const char* method;  // nullptr: DecodeMessage fails
};

TEST(Framing, DecodeMessageReadsOnlyTopLevelMethod) {
  // The key "method" is matched in any letter case, and a later match replaces an earlier one. A
  // "method" inside params is ignored. A missing or null method, or a top-level null, decodes to
  // an empty method. A non-string method, any other non-object body, trailing text, truncated JSON
  // or an empty body is an error.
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
      EXPECT_FALSE(m.error) << m.error.Message();
      EXPECT_EQ(m.method, c.method);
      EXPECT_EQ(m.content, c.body);
    } else {
      EXPECT_TRUE(m.error);
    }
  }
  // A header followed by a single CRLF has no blank line before the body, and DecodeMessage
  // reports that with this message.
  DecodedMessage noSeparator = DecodeMessage("Content-Length: 2\r\n{}");
  ASSERT_TRUE(noSeparator.error);
  EXPECT_EQ(noSeparator.error.Message(), "did not find separator");
}

TEST(Framing, InvalidUtf8IsRepairedNotLost) {
  // The byte 0xE9 is not followed by a continuation byte, so it is not valid UTF-8. The decoded
  // content puts the replacement bytes in its place and keeps every other byte, and the method
  // still decodes.
  const std::string f = frame("{\"method\":\"x\",\"text\":\"caf\xE9\"}");
  DecodedMessage m = DecodeMessage(f);
  ASSERT_FALSE(m.error) << m.error.Message();
  EXPECT_EQ(m.method, "x");
  EXPECT_EQ(m.content, "{\"method\":\"x\",\"text\":\"caf\xEF\xBF\xBD\"}");
}

TEST(Framing, LoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string text;  // the JSON string's content, escapes as sent
    std::string want;  // the same after repair
  };
  const std::vector<Case> cases = {
      {"lone high surrogate", R"(a\ud800b)", R"(a\ufffdb)"},
      {"lone low surrogate", R"(a\uDC00b)", R"(a\ufffdb)"},
      {"high surrogate at the end", R"(x\ud83d)", R"(x\ufffd)"},
      {"pair kept", R"(\ud83d\ude00)", R"(\ud83d\ude00)"},
      {"high before a pair", R"(\ud800\ud83d\ude00)", R"(\ufffd\ud83d\ude00)"},
      {"reversed pair", R"(\ude00\ud83d)", R"(\ufffd\ufffd)"},
      {"escaped backslash before u is text", R"(\\ud800)", R"(\\ud800)"},
      {"other escapes untouched", R"(\n\u00e9\"\t)", R"(\n\u00e9\"\t)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = frame(R"({"method":"x","text":")" + c.text + R"("})");
    DecodedMessage m = DecodeMessage(f);
    ASSERT_FALSE(m.error) << m.error.Message();
    EXPECT_EQ(m.method, "x");
    EXPECT_EQ(m.content, R"({"method":"x","text":")" + c.want + R"("})");
  }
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
