// JSON syntax against the oracle's goldens: parser diagnostics, bodies read against schemas, attribute values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "eval_testfuncs.h"
#include "hcl/json/parser.h"
#include "body_json.h"
#include "oracle_json.h"
#include "value_json.h"
#include "golden_files.h"

namespace cw::hcl::json {
namespace {

namespace fs = std::filesystem;

// Every golden folder below is found under this directory.
const fs::path kGolden = cw::golden::GoldenDir();

using cw::golden::ReadFile;

// The inputs of a golden folder: NAME.json files that are not outputs.
std::vector<fs::path> inputs(const fs::path& dir, std::vector<std::string> outputSuffixes) {
  std::vector<fs::path> out;
  // A missing folder gives no inputs; each test's count check then fails instead of passing with
  // nothing read.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // vars.json holds the variables for the attribute goldens, not a case.
    if (e.path().extension() != ".json" || name == "vars.json") continue;
    bool isOutput = false;
    for (const std::string& s : outputSuffixes)
      isOutput = isOutput || (name.size() > s.size() && name.ends_with(s));
    if (!isOutput) out.push_back(e.path());
  }
  // Sorted because directory_iterator gives no particular order, which keeps failure output
  // stable.
  std::sort(out.begin(), out.end());
  return out;
}

fs::path withSuffix(const fs::path& input, const std::string& suffix) {
  // For example `dir/x.json` with ".schema" gives `dir/x.schema`.
  return input.parent_path() / (input.stem().string() + suffix);
}

TEST(JsonGolden, ParserDiagnosticsMatchTheOracle) {
  size_t n = 0;
  for (const char* sub : {"cases", "generated"}) {
    for (const fs::path& in : inputs(kGolden / "parsejson" / sub, {".parsejson.json"})) {
      const std::string src = ReadFile(in);
      // Every input is parsed under the file name "test.hcl.json", so names inside the diagnostics
      // match the goldens whatever the input file is called.
      const File file = ParseFile(src, "test.hcl.json");
      std::string got = "{\"diagnostics\":";
      hcltool::AppendDiagnostics(got, file.diags);
      got += "}\n";
      EXPECT_EQ(got, ReadFile(withSuffix(in, ".parsejson.json"))) << in;
      ++n;
    }
  }
  // More than 100 cases must have been read, so an empty or misplaced golden folder fails.
  EXPECT_GT(n, 100u);
}

TEST(JsonGolden, BodyContentMatchesTheOracle) {
  size_t n = 0;
  for (const fs::path& in : inputs(kGolden / "json_content", {".content.json", ".partial.json"})) {
    std::string schemaError;
    const auto schema = hcltool::ParseSchemaJson(ReadFile(withSuffix(in, ".schema")), &schemaError);
    ASSERT_TRUE(schema) << in << ": " << schemaError;
    const File file = ParseFile(ReadFile(in), in.filename().string());
    // The same body is written twice, once read fully and once partially, and each is compared to
    // its own golden.
    EXPECT_EQ(hcltool::ContentToOracleJson(*file.body, file.diags, *schema, false), ReadFile(withSuffix(in, ".content.json")))
        << in;
    EXPECT_EQ(hcltool::ContentToOracleJson(*file.body, file.diags, *schema, true), ReadFile(withSuffix(in, ".partial.json")))
        << in;
    ++n;
  }
  EXPECT_GT(n, 10u);
}

TEST(JsonGolden, AttributeValuesMatchTheOracle) {
  const fs::path dir = kGolden / "json_decodeattrs";
  EvalContext ctx;
  ctx.Variables();
  std::string error;
  // All cases share one context: the folder's variables plus the test functions.
  ASSERT_TRUE(hcltool::AddVariablesFromJson(ReadFile(dir / "vars.json"), ctx, &error)) << error;
  hcltool::AddFunctions(ctx);
  size_t n = 0;
  for (const fs::path& in : inputs(dir, {".decodeattrs.json"})) {
    // The type file is parsed keeping numbers as written before being turned into a Type.
    auto typeJson = hcltool::ParseJsonPreservingNumbers(ReadFile(withSuffix(in, ".type")), &error);
    ASSERT_TRUE(typeJson) << error;
    auto type = hcltool::ParseTypeJson(*typeJson);
    ASSERT_TRUE(type.ok()) << in;
    const File file = ParseFile(ReadFile(in), in.filename().string());
    // Each input's attributes are decoded against its type and compared as text to its golden.
    EXPECT_EQ(hcltool::DecodeAttrsToOracleJson(*file.body, file.diags, *type, ctx),
              ReadFile(withSuffix(in, ".decodeattrs.json")))
        << in;
    ++n;
  }
  EXPECT_GT(n, 10u);
}

}  // namespace
}  // namespace cw::hcl::json
