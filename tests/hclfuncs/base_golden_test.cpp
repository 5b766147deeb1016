// Golden parity of the base function library with the oracle: every case of
// tests/golden/funcs_base/<family>.cases evaluates to the bytes stored in <family>.golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "eval_testfuncs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(CW_SOURCE_DIR) / "tests" / "golden" / "funcs_base";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The .cases format of scripts/goldens/funcs_base.sh: "=== name" headers, the
// expression's lines up to the next header (trailing blank lines dropped)
// plus one final line break.
std::vector<std::pair<std::string, std::string>> readCases(const fs::path& p) {
  std::vector<std::pair<std::string, std::string>> cases;
  std::vector<std::string> body;
  auto flush = [&] {
    if (cases.empty()) return;
    while (!body.empty() && body.back().find_first_not_of(" \t\r") == std::string::npos) body.pop_back();
    std::string expr;
    for (size_t i = 0; i < body.size(); ++i) expr += (i ? "\n" : "") + body[i];
    cases.back().second = expr + "\n";
    body.clear();
  };
  for (const std::string& line : lines(readFile(p))) {
    if (line.rfind("=== ", 0) == 0) {
      flush();
      cases.emplace_back(line.substr(4), "");
    } else if (!cases.empty()) {
      body.push_back(line);
    }
  }
  flush();
  return cases;
}

std::map<std::string, std::string> readGolden(const fs::path& p) {
  std::map<std::string, std::string> out;
  auto ls = lines(readFile(p));
  for (size_t i = 0; i + 1 < ls.size(); i += 2) out[ls[i].substr(4)] = ls[i + 1] + "\n";
  return out;
}

std::vector<std::string> families() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(kDir)) {
    if (entry.path().extension() == ".cases") out.push_back(entry.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class BaseFunctionsGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(BaseFunctionsGolden, MatchesOracleBytes) {
  cw::hcl::EvalContext ctx;
  std::string error;
  ASSERT_TRUE(hcltool::AddVariablesFromJson(readFile(kDir / "vars.json"), ctx, &error)) << error;
  hcltool::AddFunctions(ctx);
  const std::string family = GetParam();
  auto golden = readGolden(kDir / (family + ".golden"));
  auto cases = readCases(kDir / (family + ".cases"));
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, expr] : cases) {
    auto it = golden.find(name);
    ASSERT_NE(it, golden.end()) << "no golden output for " << family << "/" << name
                                << "; run scripts/goldens/funcs_base.sh";
    EXPECT_EQ(hcltool::EvalToOracleJson(expr, "test.hcl", ctx), it->second) << family << "/" << name << ": " << expr;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, BaseFunctionsGolden, ::testing::ValuesIn(families()),
                         [](const auto& info) { return info.param; });

}  // namespace
