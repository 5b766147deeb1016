// Formatter: byte parity with the reference's goldens, and the properties any layout must keep.
#include "hcl/write/format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hcl/syntax/lexer.h"
#include "golden_files.h"

namespace fs = std::filesystem;
using cw::hcl::write::Format;

namespace {

const fs::path kGolden = cw::golden::GoldenDir() / "fmt";

using cw::golden::ReadFile;

// The tokens that carry meaning: everything but the blanks between them.
std::vector<std::pair<cw::hcl::TokenType, std::string>> meaningfulTokens(const std::string& src) {
  std::vector<std::pair<cw::hcl::TokenType, std::string>> out;
  for (const auto& t : cw::hcl::LexConfig(src, cw::hcl::FileName()).tokens) out.emplace_back(t.type, std::string(t.bytes));
  return out;
}

std::vector<fs::path> inputsIn(const fs::path& dir) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".hcl") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Checks one input against the reference's output for it: identical bytes, the
// same tokens before and after, and no further change when the reference's
// output is formatted again (unless the reference itself changes it again).
void check(const std::string& name, const std::string& input, const std::string& want, bool idempotent) {
  SCOPED_TRACE(name);
  std::string got = Format(input);
  EXPECT_EQ(got, want);
  // Where the lexer reports errors (bad UTF-8, unclosed templates) the
  // reference may put blanks into what becomes template text; elsewhere only
  // blanks may change.
  if (cw::hcl::LexConfig(input, cw::hcl::FileName()).diags.empty()) {
    EXPECT_EQ(meaningfulTokens(got), meaningfulTokens(input)) << "formatting changed a token";
  }
  if (idempotent) {
    EXPECT_EQ(Format(want), want) << "formatting the canonical layout changed it";
  }
}

std::set<std::string> nonIdempotent() {
  std::set<std::string> out;
  std::istringstream in(ReadFile(kGolden / "nonidempotent.txt"));
  for (std::string line; std::getline(in, line);) out.insert(line);
  return out;
}

void checkGoldenDir(const std::string& sub) {
  auto skip = nonIdempotent();
  auto inputs = inputsIn(kGolden / sub);
  ASSERT_FALSE(inputs.empty()) << "no goldens in " << sub;
  for (const auto& p : inputs) {
    std::string rel = sub + "/" + p.filename().string();
    check(rel, ReadFile(p), ReadFile(p.string() + ".golden"), !skip.count(rel));
  }
}

// Hand-written layouts and broken inputs: unclosed blocks, strings and
// heredocs, stray closers, invalid characters and UTF-8, CRLF, tabs.
TEST(Format, MatchesReferenceOnWrittenAndBrokenInputs) { checkGoldenDir("cases"); }

// Real files whose blanks were changed at random: the layout must not depend
// on the blanks it was given.
TEST(Format, MatchesReferenceOnRespacedFiles) { checkGoldenDir("respaced"); }

TEST(Format, SmallLayouts) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"a=1\nbb = [1,2]\n", "a  = 1\nbb = [1, 2]\n"},
      {"a = 1   ", "a = 1   "},  // blanks before the end of input stay
      {"\xEF\xBB\xBF" "a = 1\n", "a = 1\n"},
      {"b {\nc = {\nd = 1\n}\n}\n", "b {\n  c = {\n    d = 1\n  }\n}\n"},
      {"a = 1 # x\nlong = 2 # y\n\nc = 3 # z\n", "a    = 1 # x\nlong = 2 # y\n\nc = 3 # z\n"},
      {"x = a -1\ny = -1\nz = f(-1, a - -b)\n", "x = a - 1\ny = -1\nz = f(-1, a - -b)\n"},
      {"}}}\na = 1\n", "} } }\na = 1\n"},
  };
  for (const auto& c : cases) check(c.in, c.in, c.want, true);
}

// In invalid input the reference drops blanks even where the two tokens then
// read as one; parity keeps that.
TEST(Format, JoinsTokensOfInvalidInputLikeTheReference) {
  EXPECT_EQ(Format("a = ! = b\n"), "a = != b\n");
  EXPECT_EQ(Format("a = 1 .5\n"), "a = 1.5\n");
  EXPECT_EQ(Format("a = b. . .c\n"), "a = b...c\n");
}

// The golden file of a corpus file: its path with "__" for the slash, and
// "spec" in folder names written "conf" (as scripts/goldens/fmt.sh names them).
std::string goldenName(std::string rel) {
  size_t slash = rel.find('/');
  if (slash != std::string::npos) rel.replace(slash, 1, "__");
  for (size_t at = rel.find("spec"); at != std::string::npos; at = rel.find("spec", at)) rel.replace(at, 4, "conf");
  return rel;
}

// Every corpus file, against the reference's output: the committed golden for
// the files the reference changes, the file itself for the others.
TEST(Format, CorpusParity) {
  const fs::path corpus = fs::path(CW_SOURCE_DIR) / "../shared/corpus/hcl";
  if (!fs::exists(corpus / "MANIFEST.tsv")) GTEST_SKIP() << "corpus not available";
  std::istringstream manifest(ReadFile(corpus / "MANIFEST.tsv"));
  std::string line;
  std::getline(manifest, line);
  int files = 0;
  while (std::getline(manifest, line)) {
    std::string rel = line.substr(0, line.find('\t'));
    std::string input = ReadFile(corpus / rel);
    fs::path golden = kGolden / "corpus" / (goldenName(rel) + ".golden");
    std::string want = fs::exists(golden) ? ReadFile(golden) : input;
    EXPECT_EQ(Format(input), want) << rel;
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
