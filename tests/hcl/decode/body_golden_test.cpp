// Body reading against the oracle's goldens: the content and decodeattrs
// documents hcltool prints must be the oracle's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "body_json.h"
#include "eval_testfuncs.h"
#include "source_body.h"
#include "value_json.h"
#include "golden_files.h"

namespace hcltool {
namespace {

namespace fs = std::filesystem;

// Root of every golden file these tests read, computed once; all paths below are built under its
// content/schemas, content/cases, content/corpus and decodeattrs folders.
const fs::path kGolden = cw::golden::GoldenDir();

using cw::golden::ReadFile;

// "=== KEY" lines, each followed by one output line.
std::vector<std::pair<std::string, std::string>> readGolden(const fs::path& p) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(ReadFile(p));
  // Lines are taken two at a time: the header loses its first four characters ("=== "), and the
  // output line gets back the newline that getline strips, so it can be compared with output
  // ending in one newline. A final header with no output line is dropped, because the second
  // getline fails.
  std::string header, line;
  while (std::getline(in, header) && std::getline(in, line)) out.emplace_back(header.substr(4), line + "\n");
  return out;
}

// Compares every reading of one input; reports the first differing key.
void checkContent(const std::string& label, const std::string& src, const fs::path& golden) {
  std::vector<std::pair<std::string, std::string>> entries = readGolden(golden);
  // An empty golden would let the loop below pass without checking anything, so it fails the test
  // instead.
  ASSERT_FALSE(entries.empty()) << golden;
  // The source is parsed once, and every key reads that same body again with its own schema.
  std::optional<SourceBody> source = ParseSourceBody(src, "test.hcl", nullptr);
  ASSERT_TRUE(source);
  for (const auto& [key, want] : entries) {
    // A key is "schema mode", so "blocks partial" gives schema "blocks" with partial true, and any
    // other second word means a full read. A key with no space makes find return npos, and npos +
    // 1 wraps to 0, so both substrings are the whole key.
    std::string schemaName = key.substr(0, key.find(' '));
    bool partial = key.substr(key.find(' ') + 1) == "partial";
    std::string error;
    std::optional<SchemaTree> schema =
        ParseSchemaJson(ReadFile(kGolden / "content" / "schemas" / (schemaName + ".json")), &error);
    ASSERT_TRUE(schema) << schemaName << ": " << error;
    EXPECT_EQ(ContentToOracleJson(*source->body, source->parse_diags, *schema, partial), want)
        << label << " read with " << key;
  }
}

TEST(BodyGolden, HandWrittenInputsReadLikeTheOracleWithEverySchema) {
  int n = 0;
  // Each .hcl input is paired with the .golden file of the same stem; the order of the files does
  // not matter, since every case is checked on its own.
  for (const auto& entry : fs::directory_iterator(kGolden / "content" / "cases")) {
    if (entry.path().extension() != ".hcl") continue;
    fs::path golden = entry.path();
    golden.replace_extension(".golden");
    checkContent(entry.path().filename().string(), ReadFile(entry.path()), golden);
    ++n;
  }
  // The count guards against an empty or misplaced folder passing with zero cases.
  EXPECT_GT(n, 10);
}

TEST(BodyGolden, CorpusSampleReadsLikeTheOracle) {
  const char* env = std::getenv("CW_CORPUS_DIR");
  // CW_CORPUS_DIR overrides where the corpus lives; otherwise it is looked up relative to
  // CW_SOURCE_DIR, and the test is skipped when it is absent.
  const fs::path corpus = env ? fs::path(env) : fs::path(CW_SOURCE_DIR) / ".." / "shared" / "corpus" / "hcl";
  if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not available at " << corpus;
  std::istringstream list(ReadFile(kGolden / "content" / "corpus" / "FILES.txt"));
  std::string rel, schema;
  int n = 0;
  while (list >> rel >> schema) {
    std::string flat = rel;
    for (char& c : flat)
      if (c == '/') c = '@';
    // Golden names spell "spec" in corpus folder names as "conf", as the script writes them.
    for (size_t at = flat.find("spec"); at != std::string::npos; at = flat.find("spec", at)) flat.replace(at, 4, "conf");
    checkContent(rel, ReadFile(corpus / rel), kGolden / "content" / "corpus" / (flat + ".golden"));
    ++n;
  }
  EXPECT_GT(n, 10);
}

TEST(BodyGolden, AttributesDecodeLikeTheOracleIntoEveryType) {
  const fs::path dir = kGolden / "decodeattrs";
  // One context serves every case: variables come from vars.json, and the decode test functions
  // are added after them.
  cw::hcl::EvalContext ctx;
  ctx.Variables();
  std::string error;
  ASSERT_TRUE(AddVariablesFromJson(ReadFile(dir / "vars.json"), ctx, &error)) << error;
  AddDecodeFunctions(ctx);
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir / "cases")) {
    if (entry.path().extension() != ".hcl") continue;
    fs::path golden = entry.path();
    golden.replace_extension(".golden");
    std::optional<SourceBody> source = ParseSourceBody(ReadFile(entry.path()), "test.hcl", nullptr);
    ASSERT_TRUE(source);
    // Here each golden key is a type written as JSON, with its numbers kept exactly as written,
    // and its line is the expected decoding into that type.
    for (const auto& [typeJson, want] : readGolden(golden)) {
      auto doc = ParseJsonPreservingNumbers(typeJson, &error);
      ASSERT_TRUE(doc) << typeJson;
      auto type = ParseTypeJson(*doc);
      ASSERT_TRUE(type) << typeJson;
      EXPECT_EQ(DecodeAttrsToOracleJson(*source->body, source->parse_diags, *type, ctx), want)
          << entry.path().filename() << " into " << typeJson;
    }
    ++n;
  }
  EXPECT_GT(n, 5);
}

}  // namespace
}  // namespace hcltool
