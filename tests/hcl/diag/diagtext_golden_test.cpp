// Diagnostic text of parsed files against the oracle's goldens at several widths.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hcl/diag/diagnostic_text.h"
#include "hcl/diagtext/native_source.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The goldens are JSON, which cannot hold invalid UTF-8: the oracle writes
// each invalid byte as U+FFFD, so our text is compared after the same step.
std::string asJsonText(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Golden {
  size_t count;
  std::string error;
  std::string text;
};

Golden ours(const std::string& src, const std::string& filename, size_t width) {
  syntax::File file = syntax::ParseConfig(src, filename);
  SourceFile source = diagtext::NativeSourceFile(file);
  TextDiagnosticWriter writer(
      [&](const std::string& name) { return name == filename ? &source : nullptr; },
      TextWriterOptions{width, false});
  Golden g{file.diags.size(), file.diags.empty() ? "" : ErrorText(file.diags), ""};
  writer.WriteAll(file.diags, g.text);
  return g;
}

TEST(DiagnosticTextGolden, HandWrittenCasesMatchTheOracle) {
  const fs::path dir = fs::path(CW_SOURCE_DIR) / "tests" / "golden" / "diagtext";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::path& golden = e.path();
    std::string name = golden.filename().string();
    size_t w = name.rfind(".w");
    if (golden.extension() != ".json" || w == std::string::npos || name.ends_with(".schema.json")) continue;
    std::string base = name.substr(0, w);
    // Reading bodies against a schema is covered where bodies are built.
    if (fs::exists(dir / (base + ".schema.json"))) continue;
    size_t width = std::stoul(name.substr(w + 2, name.size() - w - 2 - 5));
    std::string filename = "test.hcl";
    if (fs::exists(dir / (base + ".filename"))) filename = readFile(dir / (base + ".filename"));
    SCOPED_TRACE(name);

    nlohmann::json want = nlohmann::json::parse(readFile(golden));
    Golden got = ours(readFile(dir / (base + ".hcl")), filename, width);
    EXPECT_EQ(want["count"].get<size_t>(), got.count);
    EXPECT_EQ(nlohmann::json(want["error"].get<std::string>()).dump(), asJsonText(got.error));
    EXPECT_EQ(nlohmann::json(want["text"].get<std::string>()).dump(), asJsonText(got.text));
    ++n;
  }
  EXPECT_GT(n, 40);
}

}  // namespace
}  // namespace cw::hcl
