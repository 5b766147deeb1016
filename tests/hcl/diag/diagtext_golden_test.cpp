// Diagnostic text of parsed files against the oracle's goldens at several widths.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic_text.h"
#include "hcl/diagtext/native_source.h"
#include "hcl/syntax/parser.h"
#include "golden_files.h"

namespace cw::hcl {
namespace {

namespace fs = std::filesystem;

using cw::golden::ReadFile;

// The goldens are JSON, which cannot hold invalid UTF-8: the oracle writes
// each invalid byte as U+FFFD, so our text is compared after the same step.
std::string asJsonText(const std::string& s) {
  // Dumps s as a compact JSON string literal (with quotes) that keeps non-ASCII characters as they
  // are and replaces each invalid byte instead of throwing, so both sides are compared in the same
  // form.
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What one golden records: the diagnostic count, the one-line ErrorText (empty when there are
// none), and the writer's full output.
struct Golden {
  size_t count;
  std::string error;
  std::string text;
};

// A schema of the goldens' form: {"attributes":[{"name","required"}...],
// "blocks":[{"type","labels":[...],"body":SCHEMA}...]}.
struct SchemaTree {
  BodySchema schema;
  // Parallel by index to schema.blocks: entry i is the body schema for block type i, or null when
  // the JSON gives none.
  std::vector<std::unique_ptr<SchemaTree>> bodies;  // per block entry; may be null
};

// A missing "attributes" or "blocks" array reads as empty, and a missing "required" reads as
// false. A block whose "body" is absent or null gets a null subtree, so its contents are not read.
std::unique_ptr<SchemaTree> schemaFrom(const nlohmann::json& j) {
  auto t = std::make_unique<SchemaTree>();
  for (const auto& a : j.value("attributes", nlohmann::json::array())) {
    t->schema.attributes.push_back({a.at("name").get<std::string>(), a.value("required", false)});
  }
  for (const auto& b : j.value("blocks", nlohmann::json::array())) {
    t->schema.blocks.push_back({b.at("type").get<std::string>(), b.value("labels", std::vector<std::string>())});
    t->bodies.push_back(b.contains("body") && !b["body"].is_null() ? schemaFrom(b["body"]) : nullptr);
  }
  return t;
}

// The oracle's body-reading diagnostics: every reading, nested bodies
// included, sorted by the start of their subject (none first).
void readContent(const Body& body, const SchemaTree& schema, std::vector<Diagnostic>& out) {
  // Gathers this body's diagnostics first, then recurses into each returned block for every schema
  // entry of the same type that has a subtree, provided the block has a body.
  ContentResult r = body.Content(schema.schema);
  out.insert(out.end(), r.diags.begin(), r.diags.end());
  for (const Block& b : r.content.blocks) {
    for (size_t i = 0; i < schema.schema.blocks.size(); ++i) {
      if (schema.schema.blocks[i].type == b.type && schema.bodies[i] && b.body) {
        readContent(*b.body, *schema.bodies[i], out);
      }
    }
  }
}

// Parse diagnostics come first, unsorted; reading diagnostics follow, sorted by the byte where
// their subject starts. A missing subject counts as -1, so such diagnostics come first, and the
// stable sort keeps reading order among ties.
Golden ours(const std::string& src, const std::string& filename, size_t width, const SchemaTree* schema) {
  syntax::File file = syntax::ParseConfig(src, filename);
  Diagnostics diags = file.diags;
  if (schema != nullptr) {
    std::vector<Diagnostic> read;
    readContent(*NativeBody(file), *schema, read);
    std::stable_sort(read.begin(), read.end(), [](const Diagnostic& a, const Diagnostic& b) {
      int64_t x = a.subject ? a.subject->start.byte : -1;
      int64_t y = b.subject ? b.subject->start.byte : -1;
      return x < y;
    });
    for (Diagnostic& d : read) diags.Add(std::move(d));
  }
  SourceFile source = diagtext::NativeSourceFile(file);
  TextDiagnosticWriter writer(
      [&](const std::string& name) { return name == filename ? &source : nullptr; },
      TextWriterOptions{width, false});
  // ErrorText is only called for a non-empty list; an empty list leaves error as "".
  Golden g{diags.size(), diags.empty() ? "" : ErrorText(diags), ""};
  writer.WriteAll(diags, g.text);
  return g;
}

TEST(DiagnosticTextGolden, HandWrittenCasesMatchTheOracle) {
  const fs::path dir = cw::golden::GoldenDir() / "diagtext";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::path& golden = e.path();
    std::string name = golden.filename().string();
    // Goldens are named base.wN.json, where N is the wrap width.
    size_t w = name.rfind(".w");
    // Schema files are skipped explicitly, since their names could also contain ".w".
    if (golden.extension() != ".json" || w == std::string::npos || name.ends_with(".schema.json")) continue;
    std::string base = name.substr(0, w);
    // The width is the text between ".w" and the five characters of ".json": for "x.w80.json", w
    // is 1, so the substring starts at 3 with length 10 - 1 - 2 - 5 = 2, giving "80".
    size_t width = std::stoul(name.substr(w + 2, name.size() - w - 2 - 5));
    std::string filename = "test.hcl";
    // A sibling .filename file replaces the default "test.hcl" as the name used in the
    // diagnostics.
    if (fs::exists(dir / (base + ".filename"))) filename = ReadFile(dir / (base + ".filename"));
    SCOPED_TRACE(name);

    nlohmann::json want = nlohmann::json::parse(ReadFile(golden));
    std::unique_ptr<SchemaTree> schema;
    if (fs::exists(dir / (base + ".schema.json"))) {
      schema = schemaFrom(nlohmann::json::parse(ReadFile(dir / (base + ".schema.json"))));
    }
    Golden got = ours(ReadFile(dir / (base + ".hcl")), filename, width, schema.get());
    EXPECT_EQ(want["count"].get<size_t>(), got.count);
    // The expected value is re-dumped as a JSON string, so both sides are compared in the same
    // escaped form.
    EXPECT_EQ(nlohmann::json(want["error"].get<std::string>()).dump(), asJsonText(got.error));
    EXPECT_EQ(nlohmann::json(want["text"].get<std::string>()).dump(), asJsonText(got.text));
    ++n;
  }
  // Requires more than 40 goldens, so a missing or misplaced directory fails rather than passing
  // with nothing checked.
  EXPECT_GT(n, 40);
}

}  // namespace
}  // namespace cw::hcl
