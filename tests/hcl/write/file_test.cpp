// Editable files: values rendered like the reference, round trips, and the edits the configuration library makes.
#include "hcl/write/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hcl/value/json.h"
#include "golden_files.h"

namespace fs = std::filesystem;
using namespace cw::hcl;
using namespace cw::hcl::write;

namespace {

using cw::golden::ReadFile;

// Sets `v` on a fresh empty file and returns the whole file's text. A failed set is recorded as a
// test failure, but the bytes are still returned, so the caller's comparison runs as well.
std::string render(const Value& v) {
  File f = NewEmptyFile();
  auto set = f.GetBody().SetAttributeValue("v", v);
  EXPECT_TRUE(set.ok()) << set.error();
  return f.Bytes();
}

// Each golden entry, rendered as attribute `v` of a new file, against the
// reference's bytes: quoting and escapes, number text, key quoting, nesting.
TEST(WriteAttr, MatchesReferenceGoldens) {
  // Each input is a `.json` file. Its expected text sits next to it in a `.golden` file with the
  // same stem.
  const fs::path dir = cw::golden::GoldenDir() / "writeattr";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".json") continue;
    SCOPED_TRACE(e.path().filename().string());
    // Decoding against the dynamic type instead of a fixed one lets each golden file hold any kind
    // of value.
    auto v = UnmarshalJSON(ReadFile(e.path()), Type::Dynamic());
    ASSERT_TRUE(v.ok()) << v.error().message;
    fs::path golden = e.path();
    golden.replace_extension(".golden");
    EXPECT_EQ(render(*v), ReadFile(golden));
    ++n;
  }
  // Guards against a missing or empty directory, where the loop would pass without checking
  // anything.
  EXPECT_GT(n, 0);
}

// A value that is wholly unknown, or that holds an unknown element anywhere inside it, cannot be
// written. Each set fails and leaves the file's text unchanged, so it stays empty.
TEST(WriteAttr, UnknownValuesHaveNoText) {
  File f = NewEmptyFile();
  EXPECT_FALSE(f.GetBody().SetAttributeValue("v", Value::Unknown(Type::String())).ok());
  Value partly = Value::TupleVal({Value::StringVal("a"), Value::DynamicVal()});
  EXPECT_FALSE(f.GetBody().SetAttributeValue("v", partly).ok());
  EXPECT_EQ(f.Bytes(), "");
}

TEST(WriteAttr, MarksDoNotChangeText) {
  // The sensitive mark sits on an attribute nested in an object, yet the string is still written
  // in plain quotes, two spaces in from its braces.
  Value secret = Value::StringVal("s").WithMarks(Marks::Sensitive());
  EXPECT_EQ(render(Value::ObjectVal({{"k", secret}})), "v = {\n  k = \"s\"\n}\n");
}

// Parsing then writing gives the source back, for canonical files of every
// kind the formatter goldens hold (broken ones included).
TEST(EditableFile, RoundTripsSource) {
  const fs::path dir = cw::golden::GoldenDir() / "fmt";
  // Only the `.golden` outputs are read, because they are already in canonical layout. Parsing and
  // writing them must therefore return every byte unchanged.
  for (const char* sub : {"cases", "respaced"}) {
    for (const auto& e : fs::directory_iterator(dir / sub)) {
      if (e.path().extension() != ".golden") continue;
      SCOPED_TRACE(e.path().filename().string());
      std::string src = ReadFile(e.path());
      // The diagnostics are ignored here, since the file is returned even for broken sources.
      EXPECT_EQ(ParseConfig(src, cw::hcl::FileName()).file.Bytes(), src);
    }
  }
}

// The source mixes three cases: a bare top-level include, a labelled one, and a bare include
// nested inside `locals`.
TEST(EditableFile, RelabelsBareIncludeOnly) {
  const std::string src =
      "# parent\ninclude {\n  path = find_in_parent_folders()\n}\n\ninclude \"other\" {\n  path = \"x\"\n}\n"
      "locals {\n  include {\n  }\n}\n";
  auto parsed = ParseConfig(src, cw::hcl::FileName());
  EXPECT_FALSE(parsed.diags.HasErrors());
  int bare = 0;
  for (Block* b : parsed.file.GetBody().Blocks()) {
    if (b->Type() == "include" && b->Labels().empty()) {
      // An empty label is written as `include ""`. Comments, blank lines and the other blocks keep
      // their bytes, as the expected text shows.
      b->SetLabels({""});
      ++bare;
    }
  }
  EXPECT_EQ(bare, 1);  // the nested include is not a top-level block
  EXPECT_EQ(parsed.file.Bytes(),
            "# parent\ninclude \"\" {\n  path = find_in_parent_folders()\n}\n\ninclude \"other\" {\n  path = \"x\"\n}\n"
            "locals {\n  include {\n  }\n}\n");
  // Matching uses both the block type and the full label list, and gives nullptr when no block
  // matches.
  ASSERT_NE(parsed.file.GetBody().FirstMatchingBlock("include", {"other"}), nullptr);
  EXPECT_EQ(parsed.file.GetBody().FirstMatchingBlock("include", {"missing"}), nullptr);
}

TEST(EditableFile, ReadsLabelsAsValues) {
  // The labels are a quoted string, a bare identifier and a quoted string with an escaped quote.
  // Labels() returns their text with the escape decoded.
  auto parsed = ParseConfig("dependency \"vpc\" bare \"a\\\"b\" {}\n", cw::hcl::FileName());
  auto blocks = parsed.file.GetBody().Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->Labels(), (std::vector<std::string>{"vpc", "bare", "a\"b"}));
}

TEST(EditableFile, SetsAttributesInPlaceAndInNestedBlocks) {
  auto parsed = ParseConfig("a = 1 # keep\nb {\n  c = 2\n}\n", cw::hcl::FileName());
  Body& root = parsed.file.GetBody();
  // Replacing an existing attribute changes only its value, so the `# keep` comment stays on the
  // same line.
  ASSERT_TRUE(root.SetAttributeValue("a", Value::StringVal("x")).ok());
  Body& inner = root.Blocks()[0]->GetBody();
  // A new attribute is appended after the body's existing ones at the block's indent. The object's
  // own lines go one level deeper.
  ASSERT_TRUE(inner.SetAttributeValue("d", Value::ObjectVal({{"e", Value::True()}})).ok());
  EXPECT_EQ(parsed.file.Bytes(), "a = \"x\" # keep\nb {\n  c = 2\n  d = {\n    e = true\n  }\n}\n");
  // GetAttribute gives nullptr for a name the body lacks.
  ASSERT_NE(root.GetAttribute("a"), nullptr);
  EXPECT_EQ(root.GetAttribute("missing"), nullptr);
}

TEST(EditableFile, BuildsNewFiles) {
  File f = NewEmptyFile();
  // AppendNewBlock returns a reference to the block inside the body, and that reference is then
  // used to fill it.
  Block& locals = f.GetBody().AppendNewBlock("locals", {});
  ASSERT_TRUE(locals.GetBody().SetAttributeValue("region", Value::StringVal("eu")).ok());
  // This call is what puts the blank line between the two blocks in the expected text.
  f.GetBody().AppendNewline();
  Block& dep = f.GetBody().AppendNewBlock("dependency", {"vpc"});
  ASSERT_TRUE(dep.GetBody().SetAttributeValue("config_path", Value::StringVal("../vpc")).ok());
  EXPECT_EQ(f.Bytes(), "locals {\n  region = \"eu\"\n}\n\ndependency \"vpc\" {\n  config_path = \"../vpc\"\n}\n");
}

TEST(EditableFile, BrokenInputKeepsItsBytes) {
  // The inputs are, in order: an unclosed block, stray closing braces, an unclosed list, an
  // unclosed quoted label, and a heredoc with no end marker.
  for (const char* src : {"a {\n  b = 1\n", "}\n}\na = 1\n", "a = [\n1,\n", "x \"y\n{", "a = <<EOT\nno end"}) {
    SCOPED_TRACE(src);
    auto parsed = ParseConfig(src, cw::hcl::FileName());
    EXPECT_EQ(parsed.file.Bytes(), src);
  }
  // Keeping the bytes does not hide the fault, because the diagnostics still carry an error.
  EXPECT_TRUE(ParseConfig("a {\n  b = 1\n", cw::hcl::FileName()).diags.HasErrors());
}

// Hostile nesting must neither exhaust the stack nor lose bytes.
TEST(EditableFile, DeepNestingKeepsItsBytes) {
  std::string deep;
  // Each opening line `a {\n` is 4 bytes and each closing line `}\n` is 2. The input is therefore
  // 20000 × 6 = 120000 bytes, all of which must come back.
  for (int i = 0; i < 20000; ++i) deep += "a {\n";
  for (int i = 0; i < 20000; ++i) deep += "}\n";
  EXPECT_EQ(ParseConfig(deep, cw::hcl::FileName()).file.Bytes(), deep);
}

}  // namespace
