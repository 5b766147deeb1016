// The parser's trees and diagnostics against the oracle's goldens: hand-written cases, broken inputs, a corpus subset.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/parse_json.h"
#include "golden_files.h"

namespace cw::hcl::syntax {
namespace {

namespace fs = std::filesystem;

using cw::golden::ReadFile;

// The first place where two JSON documents differ, as a JSON pointer, to
// make a failure readable.
std::string firstDifference(const nlohmann::json& want, const nlohmann::json& got) {
  nlohmann::json patch = nlohmann::json::diff(want, got);
  if (patch.empty()) return "";
  const auto& op = patch[0];
  std::string path = op.value("path", "");
  std::string out = op.value("op", "") + " at " + path;
  try {
    nlohmann::json::json_pointer ptr(path);
    if (want.contains(ptr)) out += "\n  want: " + want.at(ptr).dump().substr(0, 600);
    if (got.contains(ptr)) out += "\n  got:  " + got.at(ptr).dump().substr(0, 600);
  } catch (const std::exception&) {
  }
  return out;
}

// Parses `input` and compares the whole result with the golden document.
void check(const std::string& name, const std::string& input, const fs::path& golden) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(fs::exists(golden)) << golden;
  nlohmann::json want = nlohmann::json::parse(ReadFile(golden));
  File file = ParseConfig(input, "test.hcl");
  ASSERT_NE(file.body, nullptr);
  nlohmann::json got = testing::FileJson(file);
  EXPECT_TRUE(want == got) << firstDifference(want, got);
}

const fs::path kGolden = cw::golden::GoldenDir();

TEST(ParserGolden, HandWrittenCasesMatchTheOracle) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(kGolden / "parse" / "cases")) {
    if (e.path().extension() != ".hcl") continue;
    fs::path golden = e.path();
    golden.replace_extension(".parse.json");
    check(e.path().filename().string(), ReadFile(e.path()), golden);
    ++n;
  }
  EXPECT_GT(n, 0);
}

// Inputs nested deeper than kMaxNestingDepth get our "Nesting too deep"
// diagnostic where the oracle, which has no limit, reports something else.
const std::set<std::string> kAcceptedBrokenDifferences = {"deep_brackets_unclosed_501.hcl"};

TEST(ParserGolden, BrokenInputsMatchTheOracle) {
  const fs::path dir = kGolden / "parse_broken";
  if (!fs::exists(dir)) GTEST_SKIP() << "no broken-input goldens";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".hcl") continue;
    if (kAcceptedBrokenDifferences.count(e.path().filename().string())) continue;
    fs::path golden = e.path();
    golden.replace_extension(".parse.json");
    if (!fs::exists(golden)) continue;  // the oracle itself failed on it
    check(e.path().filename().string(), ReadFile(e.path()), golden);
    ++n;
  }
  EXPECT_GT(n, 0);
}

TEST(ParserGolden, NestingBeyondTheLimitIsADiagnosticNotACrash) {
  const fs::path input = kGolden / "parse_broken" / "deep_brackets_unclosed_501.hcl";
  if (!fs::exists(input)) GTEST_SKIP() << "no broken-input goldens";
  File file = ParseConfig(ReadFile(input), "test.hcl");
  ASSERT_FALSE(file.diags.empty());
  EXPECT_EQ(file.diags[0].summary, "Nesting too deep");
}

TEST(ParserGolden, CorpusSubsetMatchesTheOracle) {
  const fs::path corpus = fs::path(CW_SOURCE_DIR) / ".." / "shared" / "corpus" / "hcl";
  if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not available at " << corpus;
  std::ifstream list(kGolden / "parse" / "corpus" / "FILES.txt");
  std::string rel;
  int n = 0;
  while (std::getline(list, rel)) {
    if (rel.empty()) continue;
    std::string flat = rel;
    std::replace(flat.begin(), flat.end(), '/', '@');
    check(rel, ReadFile(corpus / rel), kGolden / "parse" / "corpus" / (flat + ".parse.json"));
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace cw::hcl::syntax
