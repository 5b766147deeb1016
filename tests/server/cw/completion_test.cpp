// Completion: the tables, their edits, and filtering by the cursor word.
#include "server/cw/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/cw/fixture.h"
#include "server/lsp/protocol.h"

namespace cw::server {
namespace {

// The twenty unit items in the order completion offers them on an empty word. The filter cases
// below expect subsets in this same order, and the indices used in
// ItemsCarryHeadingDocumentationAndSnippets (0 dependency, 8 generate, 9 engine, 19
// copperwick_version_constraint) refer to positions in this list.
const std::vector<std::string> kUnitLabels = {"dependency",
                                              "inputs",
                                              "locals",
                                              "feature",
                                              "terraform",
                                              "remote_state",
                                              "include",
                                              "dependencies",
                                              "generate",
                                              "engine",
                                              "exclude",
                                              "download_dir",
                                              "prevent_destroy",
                                              "iam_role",
                                              "iam_assume_role_duration",
                                              "iam_assume_role_session_name",
                                              "iam_web_identity_token",
                                              "terraform_binary",
                                              "terraform_version_constraint",
                                              "copperwick_version_constraint"};

// Reduces items to their labels so that a whole result compares, order included, against one
// expected list.
std::vector<std::string> labels(const std::vector<lsp::CompletionItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.label);
  return out;
}

// One filter case: the file kind, a fixture from which ParseFixture takes the text and the cursor
// (marked by `|`), and the labels expected in order.
struct Case {
  const char* name;
  FileType type;
  const char* fixture;
  std::vector<std::string> want;
};

// The store holds only the document text and the file kind, with no parsed tree, so each case
// shows what completion gives from the text alone.
void check(const Case& c) {
  Fixture f = ParseFixture(c.fixture);
  Store store;
  store.document = f.text;
  store.fileType = c.type;
  lsp::Position pos{f.line, f.character};
  std::vector<lsp::CompletionItem> items = GetCompletions(store, pos);
  EXPECT_EQ(labels(items), c.want) << c.name;
  for (const lsp::CompletionItem& item : items) {
    // ASSERT stops the case at the first item without an edit, so the dereference below never
    // reaches an empty optional.
    ASSERT_TRUE(item.textEdit.has_value()) << c.name;
    // The edit replaces the whole line before the cursor, indentation too.
    EXPECT_EQ(item.textEdit->range, (lsp::Range{{f.line, 0}, pos})) << c.name;
  }
}

// The cases pin the matching rule: a prefix that is case-sensitive, leading indentation ignored, a
// dot matching nothing, and a word that runs on past the cursor ("ter|raform_b" keeps only
// terraform_binary). Values and unknown files get no items.
TEST(CompletionTest, FiltersByCursorWord) {
  const Case cases[] = {
      {"empty line offers every unit item", FileType::Unit, "a = 1\n|\n", kUnitLabels},
      {"prefix keeps table order", FileType::Unit, "dep|", {"dependency", "dependencies"}},
      {"iam_ prefix",
       FileType::Unit,
       "iam_|",
       {"iam_role", "iam_assume_role_duration", "iam_assume_role_session_name",
        "iam_web_identity_token"}},
      {"case-sensitive", FileType::Unit, "Dep|", {}},
      {"indented word", FileType::Unit, "    inc|", {"include"}},
      {"a dot never matches", FileType::Unit, "local.|", {}},
      {"cursor inside the word uses all of it",
       FileType::Unit,
       "ter|raform_b",
       {"terraform_binary"}},
      {"stack file", FileType::Stack, "s|", {"stack"}},
      {"stack file, empty word", FileType::Stack, "|", {"unit", "stack", "locals"}},
      {"values file", FileType::Values, "|", {}},
      {"unknown kind", FileType::Unknown, "dep|", {}},
  };
  for (const Case& c : cases) check(c);
}

// Column 50 lies past the end of the three-character line "dep", so no word is matched and every
// unit item comes back, not just the two `dep` items.
TEST(CompletionTest, OffsetPastTheLineEndOffersEverything) {
  Store store;
  store.document = "dep\n";
  store.fileType = FileType::Unit;
  std::vector<lsp::CompletionItem> items = GetCompletions(store, {0, 50});
  EXPECT_EQ(labels(items), kUnitLabels);
}

TEST(CompletionTest, ItemsCarryHeadingDocumentationAndSnippets) {
  // The edits run from column 0 of the given line to the given position, so {3, 2} yields the
  // range {3, 0}-{3, 2} checked below.
  std::vector<lsp::CompletionItem> unit = NewUnitCompletions({3, 2});
  ASSERT_EQ(unit.size(), 20u);
  const lsp::CompletionItem& dep = unit[0];
  EXPECT_EQ(dep.kind, 7);
  // In the protocol, insertTextFormat 2 marks a snippet, so `${1}` and `${1:default}` in newText
  // are tab stops the editor fills in.
  EXPECT_EQ(dep.insertTextFormat, 2);
  ASSERT_TRUE(dep.documentation.has_value());
  EXPECT_EQ(dep.documentation->kind, "markdown");
  EXPECT_EQ(dep.documentation->value,
            "# dependency\nThe dependency block is used to configure unit dependencies.\nEach "
            "dependency block exposes outputs of the dependency unit as variables you can "
            "reference in dependent unit configuration.");
  EXPECT_EQ(dep.textEdit->newText, "dependency \"${1}\" {\n\tconfig_path = \"${2}\"\n}");
  EXPECT_EQ(dep.textEdit->range, (lsp::Range{{3, 0}, {3, 2}}));
  EXPECT_EQ(unit[1].kind, 5);  // inputs is an attribute

  EXPECT_EQ(unit[8].textEdit->newText,
            "generate \"provider\" {\n  path      = \"${1:provider.tf}\"\n  if_exists = "
            "\"${2:overwrite}\"\n  contents = <<EOF\nprovider \"${3:aws}\" {\n  region = "
            "\"${4:us-east-1}\"\n}\nEOF\n}");
  // Only the two ends of the engine snippet are fixed here; its source default between them is not
  // checked.
  const std::string& engine = unit[9].textEdit->newText;
  EXPECT_TRUE(engine.starts_with("engine {\n  source  = \"${1:")) << engine;
  EXPECT_TRUE(engine.ends_with("}\"\n  version = \"${2:v0.0.16}\"\n}")) << engine;
  EXPECT_EQ(unit[19].textEdit->newText, "copperwick_version_constraint = \">= ${1:0.23}\"");

  // A stack file offers three items: unit, stack and locals, in that order.
  std::vector<lsp::CompletionItem> stack = NewStackCompletions({0, 0});
  ASSERT_EQ(stack.size(), 3u);
  // The stack's locals item has its own sentence but the unit's snippet.
  EXPECT_EQ(stack[2].documentation->value,
            "# locals\nThe locals block defines aliases for expressions reusable within the "
            "stack file.");
  EXPECT_EQ(stack[2].textEdit->newText, unit[2].textEdit->newText);
}

// The serialised key order is label, kind, documentation, insertTextFormat, textEdit; a position
// at column 0 gives an empty edit range, 1:0-1:0.
TEST(CompletionTest, JsonFormOfAnItem) {
  lsp::Json j = NewStackCompletions({1, 0})[0];
  EXPECT_EQ(
      j.dump(),
      R"({"label":"unit","kind":7,"documentation":{"kind":"markdown","value":"# unit\nThe unit block references a Copperwick unit to include in this stack."},"insertTextFormat":2,"textEdit":{"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":0}},"newText":"unit \"${1}\" {\n\tsource = \"${2}\"\n\tpath   = \"${3}\"\n}"}})");
}

}  // namespace
}  // namespace cw::server
