// Golden parity of the base function library with the oracle: every case of
// tests/golden/funcs_base/<family>.cases evaluates to the bytes stored in <family>.golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "eval_testfuncs.h"
#include "golden_files.h"

namespace {

namespace fs = std::filesystem;

// Each family has a `.cases` file and a `.golden` file here, and every family shares `vars.json`.
const fs::path kDir = cw::golden::GoldenDir() / "funcs_base";

using cw::golden::ReadFile;

std::vector<std::string> families() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(kDir)) {
    // The stem of each `.cases` file names a family, for example `strings.cases` gives `strings`.
    if (entry.path().extension() == ".cases") out.push_back(entry.path().stem().string());
  }
  // Sorting fixes the order of the test instances, which directory iteration alone does not
  // guarantee.
  std::sort(out.begin(), out.end());
  return out;
}

class BaseFunctionsGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(BaseFunctionsGolden, MatchesOracleBytes) {
  cw::hcl::EvalContext ctx;
  std::string error;
  // Variables are loaded before the functions. A bad `vars.json` stops the family with the
  // loader's message.
  ASSERT_TRUE(hcltool::AddVariablesFromJson(ReadFile(kDir / "vars.json"), ctx, &error)) << error;
  hcltool::AddFunctions(ctx);
  const std::string family = GetParam();
  auto golden = cw::golden::ReadOneLineOutputs(kDir / (family + ".golden"));
  auto cases = cw::golden::ReadCases(kDir / (family + ".cases"));
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, expr] : cases) {
    auto it = golden.find(name);
    // A case without a stored output stops the whole family at once instead of comparing against
    // nothing.
    ASSERT_NE(it, golden.end()) << "no golden output for " << family << "/" << name
                                << "; run scripts/goldens/funcs_base.sh";
    // Results are compared as the oracle's JSON text, byte for byte.
    EXPECT_EQ(hcltool::EvalToOracleJson(expr, "test.hcl", ctx), it->second) << family << "/" << name << ": " << expr;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, BaseFunctionsGolden, ::testing::ValuesIn(families()),
                         [](const auto& info) { return info.param; });

}  // namespace
