// Lexer: token streams identical to the oracle's goldens, lossless source
// coverage, grapheme-cluster columns, and robustness on hostile input.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/pos.h"
#include "golden_files.h"

namespace cw::hcl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using cw::golden::ReadFile;

// Goldens hold strings as the oracle's JSON writes them: every byte of
// invalid UTF-8 (strictly decoded) becomes U+FFFD. Map our raw bytes the
// same way before comparing.
std::string asGoldenString(std::string_view s) {
  // ASCII bytes pass through unchanged. For any other lead byte, LooseUTF8Length gives the length
  // of the sequence to decode, and the code point is accepted only when it is not overlong, not
  // above 0x10FFFF and not a surrogate. On rejection only the first byte becomes U+FFFD, and
  // decoding resumes at the next byte.
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : LooseUTF8Length(s.substr(i));
    bool ok = len >= 1;
    if (ok && len >= 2) {
      auto c = [&](int k) { return static_cast<unsigned char>(s[i + k]) & 0x3F; };
      uint32_t cp = len == 2 ? ((b & 0x1F) << 6) | c(1)
                  : len == 3 ? ((b & 0x0F) << 12) | (c(1) << 6) | c(2)
                             : ((b & 0x07) << 18) | (c(1) << 12) | (c(2) << 6) | c(3);
      // The minimum per length rejects overlong forms. For example, C1 81 decodes to
      // ((0x01)<<6)|0x01 = 0x41, which is below 0x80, so C1 is replaced.
      uint32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, static_cast<size_t>(len)));
      i += static_cast<size_t>(len);
    } else {
      out += "\xEF\xBF\xBD";
      i++;
    }
  }
  return out;
}

// nlohmann objects keep their keys sorted, so the key order in these literals does not matter when
// documents are compared through dump().
json posJson(const Pos& p) { return json{{"line", p.line}, {"column", p.column}, {"byte", p.byte}}; }

json rangeJson(const Range& r) {
  return json{{"filename", r.Filename()}, {"start", posJson(r.start)}, {"end", posJson(r.end)}};
}

json optRangeJson(const std::optional<Range>& r) { return r ? rangeJson(*r) : json(nullptr); }

// Our lex result in the shape of the oracle's `tokens` document.
json lexJson(const LexResult& r) {
  json tokens = json::array();
  for (const Token& t : r.tokens) {
    tokens.push_back(json{{"type", TokenTypeName(t.type)},
                          {"bytes", asGoldenString(t.bytes)},
                          {"range", rangeJson(t.range)}});
  }
  json diags = json::array();
  // Severity is written as the enum's integer value, which is how the goldens compare it.
  for (const Diagnostic& d : r.diags) {
    diags.push_back(json{{"severity", static_cast<int>(d.severity)},
                         {"summary", d.summary},
                         {"detail", d.detail},
                         {"subject", optRangeJson(d.subject)},
                         {"context", optRangeJson(d.context)}});
  }
  return json{{"tokens", tokens}, {"diagnostics", diags}};
}

// Checks the invariants every lex keeps, whatever the input: the stream ends
// with one EOF, each token's bytes are the source at its byte range, only
// spaces and tabs lie between tokens, and positions never go backwards.
void checkLossless(std::string_view src, const LexResult& r) {
  // An ASSERT here ends only this helper; the calling test goes on with its next case or check.
  ASSERT_FALSE(r.tokens.empty());
  EXPECT_EQ(r.tokens.back().type, TokenType::EOF_);
  // A leading byte order mark is skipped, not tokenized.
  int64_t at = src.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  // Token bytes are checked as offsets into src, so this helper fits only lexes that start at byte
  // 0, as every caller here does.
  Pos prevEnd{1, 1, 0};
  for (size_t i = 0; i < r.tokens.size(); i++) {
    const Token& t = r.tokens[i];
    if (t.type == TokenType::EOF_) {
      EXPECT_EQ(i, r.tokens.size() - 1) << "token " << i;
    }
    // Only spaces and tabs may be skipped between tokens, so newlines, comments and any other
    // bytes must appear as tokens. A token starting before the previous token's end also fails
    // here.
    ASSERT_LE(at, t.range.start.byte) << "token " << i;
    for (int64_t b = at; b < t.range.start.byte; b++) {
      ASSERT_TRUE(src[b] == ' ' || src[b] == '\t') << "unlexed byte at " << b;
    }
    // Range length and byte content are both checked, so a token cannot carry bytes different from
    // the text its range covers.
    ASSERT_EQ(t.range.end.byte - t.range.start.byte, static_cast<int64_t>(t.bytes.size())) << "token " << i;
    ASSERT_EQ(t.bytes, src.substr(t.range.start.byte, t.bytes.size())) << "token " << i;
    // Positions are compared by line, then column. Tokens may touch (start == previous end) but
    // may not go backwards.
    ASSERT_TRUE(t.range.start.line > prevEnd.line ||
                (t.range.start.line == prevEnd.line && t.range.start.column >= prevEnd.column))
        << "token " << i;
    prevEnd = t.range.end;
    at = t.range.end.byte;
  }
  // The last token must end at the end of the source, so no trailing bytes go unlexed.
  EXPECT_EQ(at, static_cast<int64_t>(src.size()));
}

fs::path goldenDir() { return cw::golden::GoldenDir() / "tokens"; }

std::vector<fs::path> goldenInputs() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(goldenDir())) {
    if (e.path().extension() == ".hcl") out.push_back(e.path());
  }
  // directory_iterator gives no fixed order, so sorting keeps the order of traces and failures
  // stable between runs.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LexerGolden, TokensAndDiagnosticsMatchOracle) {
  auto inputs = goldenInputs();
  ASSERT_FALSE(inputs.empty()) << "no goldens in " << goldenDir();
  // The goldens were written with this file name in every range.
  auto name = FileName::Intern("test.hcl");
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.filename().string());
    std::string src = ReadFile(in);
    fs::path wantPath = in;
    wantPath.replace_extension(".tokens.json");
    json want = json::parse(ReadFile(wantPath));
    LexResult got = LexConfig(src, name);
    json gotJson = lexJson(got);
    // Compare token by token first so a failure names the first divergence.
    const json& wt = want["tokens"];
    const json& gt = gotJson["tokens"];
    // The ASSERT stops at the first differing token. The size check after the loop catches tokens
    // missing or extra at the tail.
    for (size_t i = 0; i < std::min(wt.size(), gt.size()); i++) {
      ASSERT_EQ(gt[i].dump(), wt[i].dump()) << "token " << i;
    }
    EXPECT_EQ(gt.size(), wt.size());
    EXPECT_EQ(gotJson["diagnostics"].dump(), want["diagnostics"].dump());
    checkLossless(src, got);
  }
}

// Inputs that stress the mode stack and the byte scanner; nothing here may
// crash, recurse or lose bytes.
TEST(LexerRobustness, HostileInputsStayLossless) {
  struct Case {
    const char* name;
    std::string src;
  };
  // The explicit length of 9 keeps the embedded NULs; built from the literal alone, the string
  // would end at the first NUL.
  std::string nul("a = \"\0\"\n\0", 9);
  std::vector<Case> cases = {
      {"deeply nested interpolations", [] {
         std::string s;
         // Each of the 100000 openings is left unclosed. A lexer that recursed per level would
         // exhaust the stack here.
         for (int i = 0; i < 100000; i++) s += "\"${";
         return s;
       }()},
      {"deeply nested brackets", std::string(100000, '[') + std::string(100000, '{')},
      {"heredocs opened inside heredocs", [] {
         std::string s;
         for (int i = 0; i < 10000; i++) s += "<<EOT\n${";
         return s;
       }()},
      {"every byte value", [] {
         std::string s;
         for (int i = 0; i < 256; i++) s += static_cast<char>(i);
         // All 256 byte values are lexed three times: at top level, inside a quoted string, and
         // inside a heredoc body.
         return s + "\"" + s + "<<EOT\n" + s;
       }()},
      {"NUL bytes", nul},
      {"truncated sequences at the end", "\"${\"\xe2\x82"},
      {"trailing backslash in string", "\"\\"},
      {"sequence starts at end of input", "\"$"},
      {"heredoc percent at end of input", "<<EOT\n%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LexResult r = LexConfig(c.src, cw::hcl::FileName());
    checkLossless(c.src, r);
  }
}

TEST(LexerModes, ExpressionAndTemplateModes) {
  struct Case {
    const char* name;
    // Each case names its own entry point, and all three share this signature.
    LexResult (*lex)(std::string_view, FileName, Pos);
    std::string src;
    std::vector<TokenType> want;  // without the final EOF
  };
  using T = TokenType;
  std::vector<Case> cases = {
      {"expression lexes like a file", LexExpression, "a.b[0]",
       {T::Ident, T::Dot, T::Ident, T::OBrack, T::NumberLit, T::CBrack}},
      {"template text is StringLit", LexTemplate, "hi ${x}!\n%{if y}z%{endif}",
       {T::StringLit, T::TemplateInterp, T::Ident, T::TemplateSeqEnd, T::StringLit, T::TemplateControl,
        T::Ident, T::Ident, T::TemplateSeqEnd, T::StringLit, T::TemplateControl, T::Ident,
        T::TemplateSeqEnd}},
      {"template has no closing marker", LexTemplate, "EOT\n", {T::StringLit}},
      {"template quotes are text", LexTemplate, "say \"hi\"", {T::StringLit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at {1,1,0} keeps byte offsets equal to indexes into src, as checkLossless requires.
    LexResult r = c.lex(c.src, FileName(), Pos{1, 1, 0});
    std::vector<TokenType> got;
    for (const Token& t : r.tokens) {
      if (t.type != T::EOF_) got.push_back(t.type);
    }
    EXPECT_EQ(got, c.want);
    checkLossless(c.src, r);
  }
}

TEST(LexerStart, TokensAreOffsetByStartPosition) {
  LexResult r = LexConfig("a\nb", cw::hcl::FileName(), Pos{10, 5, 100});
  ASSERT_EQ(r.tokens.size(), 4u);
  EXPECT_EQ(r.tokens[0].range.start, (Pos{10, 5, 100}));
  EXPECT_EQ(r.tokens[2].range.start, (Pos{11, 1, 102}));
  EXPECT_EQ(r.tokens[3].range.end, (Pos{11, 2, 103}));
}

// Positions are 32-bit; a text whose end they could not express is refused
// as a whole rather than lexed into overflowing positions. The text is an
// untouched anonymous mapping, so the test costs no memory.
TEST(LexerLimits, TextBeyondPositionRangeIsOneInvalidToken) {
  const size_t size = static_cast<size_t>(kMaxSourceBytes) + 1;
  void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  std::string_view huge(static_cast<const char*>(m), size);
  // Both starts expect the refused token's range to end at its start. The range stays zero-width
  // while its bytes hold the whole text.
  for (Pos start : {Pos{1, 1, 0}, Pos{3, 1, 40}}) {
    LexResult r = LexConfig(huge, FileName::Intern("huge.hcl"), start);
    ASSERT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(r.tokens[0].type, TokenType::Invalid);
    EXPECT_EQ(r.tokens[0].bytes.size(), size);
    EXPECT_EQ(r.tokens[0].range.end, start);
    ASSERT_EQ(r.diags.size(), 1u);
    EXPECT_EQ(r.diags.items()[0].summary, "Source too large");
  }
  munmap(m, size);
}

TEST(LexerIdentifiers, IsValidIdentifier) {
  struct Case {
    std::string s;
    bool want;
  };
  // These cases cover letters beyond ASCII, a hyphen allowed only after the first character, and
  // an empty string. A sequence rejected as the first character is accepted after a leading
  // letter, and a trailing newline is rejected.
  std::vector<Case> cases = {
      {"a", true},        {"_x-1", true},     {"\xc3\xa9t\xc3\xa9", true}, {"", false},
      {"1a", false},      {"-a", false},      {"a b", false},              {"a.b", false},
      {"\xd9\xa3", false}, {"x\xd9\xa3", true}, {"a\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidIdentifier(c.s), c.want) << c.s;
  }
}

// Byte counts bytes while column counts grapheme clusters. For example, "a\r\nb" treats CRLF as
// one break, giving {2,2,4}. Under "flags pair up", three 4-byte indicators make one pair and one
// single, so 12 bytes give column 3.
TEST(PosAdvance, ColumnsCountGraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    Pos want;  // from {1,1,0}
  };
  std::vector<Case> cases = {
      {"ascii", "abc", {1, 4, 3}},
      {"LF starts a line", "ab\ncd", {2, 3, 5}},
      {"CRLF is one line break", "a\r\nb", {2, 2, 4}},
      {"lone CR is a column", "a\rb", {1, 4, 3}},
      {"combining mark joins its base", "e\xcc\x81x", {1, 3, 4}},
      {"combining mark alone is a column", "\xcc\x81", {1, 2, 2}},
      {"skin tone modifier joins", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", {1, 2, 8}},
      {"ZWJ family is one cluster", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
       {1, 2, 18}},
      {"flags pair up", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xa9", {1, 3, 12}},
      {"hangul syllable jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", {1, 2, 9}},
      {"stray bytes are one column each", "\xff\xfe", {1, 3, 2}},
      {"mark after stray byte stands alone", "\xff\xcc\x81", {1, 3, 3}},
      {"overlong sequence is one character", "\xc0\x80\xcc\x81", {1, 2, 4}},
      {"surrogate sequence is one character", "\xed\xa0\x80", {1, 2, 3}},
      {"truncated sequence is bytes", "\xe2\x82", {1, 3, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdvancePos(Pos{1, 1, 0}, c.text), c.want) << c.name;
  }
}

}  // namespace
}  // namespace cw::hcl
