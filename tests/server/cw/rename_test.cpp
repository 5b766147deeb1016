// The local under the cursor, its occurrences, prepare-rename and rename.
#include "server/cw/rename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

// Every form a local's name can be written in, with the cursor marker added
// by each case.
const char* const kDoc =
    "locals {\n"                             // 0
    "  region = \"x\"\n"                     // 1
    "  zone   = \"${local.region}-a\"\n"     // 2
    "}\n"                                    // 3
    "inputs = {\n"                           // 4
    "  id    = local.region.id\n"            // 5
    "  first = local.region[0]\n"            // 6
    "  index = local[\"region\"]\n"          // 7
    "  other = f(var.region, local.zone)\n"  // 8
    "}\n";

// kDoc with '|' inserted at (line, character).
std::string at(uint32_t line, uint32_t character) {
  // Walks line by line from the start, each find landing on the newline that ends a line, then
  // inserts the marker at the byte offset; at(1, 4) puts it at byte 13, before the "g" of
  // "region".
  std::string s = kDoc;
  size_t off = 0;
  for (uint32_t l = 0; l < line; ++l) off = s.find('\n', off) + 1;
  s.insert(off + character, "|");
  return s;
}

// A null wantName expects the null target, and wantRange is then not read.
struct TargetCase {
  const char* name;
  std::string fixture;
  const char* wantName;  // nullptr: the null target
  const char* wantRange;
};

TEST(RenameTargetTest, GetRenameTarget) {
  // Ranges are zero-based and end-exclusive, so the definition at 1:2-1:8 is hit at bytes 2 to 7
  // only; a cursor on `local` or its dot maps to the name after it, while a third step, a string
  // index, another root or a name outside locals gives no target, and in "f(var.region,
  // local.zone)" byte 15 is the dot after var while byte 30 starts "zone".
  const TargetCase cases[] = {
      {"definition name", at(1, 4), "region", "1:2-1:8"},
      {"start of the definition name", at(1, 2), "region", "1:2-1:8"},
      {"end of the definition name is exclusive", at(1, 8), nullptr, nullptr},
      {"value of a local", at(1, 13), nullptr, nullptr},
      {"reference name", at(5, 18), "region", "5:16-5:22"},
      {"`local` of a reference", at(5, 10), "region", "5:16-5:22"},
      {"dot of a reference", at(5, 15), "region", "5:16-5:22"},
      {"third step of a reference", at(5, 23), nullptr, nullptr},
      {"reference inside a template", at(2, 17), "region", "2:20-2:26"},
      {"reference followed by an index", at(6, 17), "region", "6:16-6:22"},
      {"index step is not a reference", at(7, 18), nullptr, nullptr},
      {"attribute outside locals", at(4, 1), nullptr, nullptr},
      {"object key outside locals", at(5, 3), nullptr, nullptr},
      {"another root", at(8, 15), nullptr, nullptr},
      {"function argument", at(8, 30), "zone", "8:30-8:34"},
      {"block header", at(0, 2), nullptr, nullptr},
      {"closing brace", at(3, 0), nullptr, nullptr},
  };
  for (const TargetCase& c : cases) {
    CapturedLog log;
    StoreFixture f = MakeStore(c.fixture);
    RenameTarget t = GetRenameTarget(log.get(), f.store, f.cursor);
    if (c.wantName == nullptr) {
      EXPECT_TRUE(t.IsNull()) << c.name << ": got " << t.name;
      // A null target must equal a default RenameTarget, so it carries no leftover name, context
      // or range.
      EXPECT_EQ(t, RenameTarget{}) << c.name;
    } else {
      // Every found target has the context "local", and its range covers only the name, not the
      // `local.` prefix.
      EXPECT_EQ(t.context, "local") << c.name;
      EXPECT_EQ(t.name, c.wantName) << c.name;
      EXPECT_EQ(Str(t.identRange), c.wantRange) << c.name;
    }
  }
}

TEST(RenameTargetTest, NoNodeAndNoTreeAreLogged) {
  CapturedLog log;
  StoreFixture f = MakeStore("a = 1\n\n|\n");
  EXPECT_TRUE(GetRenameTarget(log.get(), f.store, f.cursor).IsNull());
  auto lines = log.With("No node at position");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["line"], 2);
  EXPECT_EQ(lines[0]["character"], 0);

  // A Store with no AST answers null and logs its own message instead of failing.
  Store noTree;
  EXPECT_TRUE(GetRenameTarget(log.get(), noTree, {0, 0}).IsNull());
  EXPECT_EQ(log.With("No AST found for rename").size(), 1u);
}

TEST(RenameTargetTest, RangeContainsPositionIsEndExclusive) {
  // Lines 2 to 3, columns 5 (inclusive) to 3 (exclusive), one-based.
  hcl::Range r{{}, {2, 5, 0}, {3, 3, 0}};
  const std::pair<hcl::Pos, bool> cases[] = {
      {{2, 5, 0}, true}, {{2, 4, 0}, false}, {{2, 101, 0}, true}, {{3, 1, 0}, true},
      {{3, 2, 0}, true}, {{3, 3, 0}, false}, {{1, 10, 0}, false}, {{4, 1, 0}, false},
  };
  for (const auto& [pos, want] : cases) {
    EXPECT_EQ(rangeContainsPosition(r, pos), want) << pos.line << ":" << pos.column;
  }
}

// The bytes a range covers in `text`.
std::string covered(const std::string& text, const ast::TextRange& r) {
  // Finds the start of the range's first line, then takes the bytes between the start and end
  // offsets, which holds only for a range on a single line.
  size_t start = 0;
  for (uint32_t l = 0; l < r.start.line; ++l) start = text.find('\n', start) + 1;
  return text.substr(start + r.start.byte, r.end.byte - r.start.byte);
}

// Protocol characters are bytes, HCL columns grapheme clusters: on a line
// with an accented letter, an emoji or a leading byte order mark before the
// name, the cursor must still find it, and answers and rename edits must
// cover exactly its bytes (else a rename writes beside the name).
TEST(RenameTargetTest, NamesAfterNonAsciiTextOnTheSameLine) {
  // Each case puts non-ASCII text before the one-byte name b on its line: inside a template, after
  // a leading byte order mark, or in a block comment before a definition.
  const char* cases[] = {
      "locals {\n  b = 1\n}\nx = \"\xC3\xA9${local.|b}\"\n",
      "locals {\n  b = 1\n}\nx = \"e\xCC\x81\xF0\x9F\x98\x80 ${local.|b}\"\n",
      "\xEF\xBB\xBFx = local.|b\nlocals {\n  b = 1\n}\n",
      "locals {\n  /* \xC3\xA9 */ |b = 2\n}\nx = local.b\n",
  };
  for (const char* annotated : cases) {
    SCOPED_TRACE(annotated);
    CapturedLog log;
    StoreFixture f = MakeStore(annotated);
    RenameTarget t = GetRenameTarget(log.get(), f.store, f.cursor);
    ASSERT_EQ(t.name, "b");
    // The marker sits just before b, so the target range must be the single byte after the cursor,
    // counted in protocol bytes.
    EXPECT_EQ(Str(t.identRange), Str(ast::TextRange{f.cursor, {f.cursor.line, f.cursor.byte + 1}}));
    // One definition and one reference, each of which must cover exactly the byte b in the stored
    // document.
    std::vector<Occurrence> occ = FindAllOccurrences(t, kUnitFile, f.store);
    EXPECT_EQ(occ.size(), 2u);
    for (const Occurrence& o : occ) EXPECT_EQ(covered(f.store.document, o.range), "b") << Str(o.range);
  }
}

TEST(OccurrencesTest, DefinitionAndEveryReferenceInOrder) {
  CapturedLog log;
  StoreFixture f = MakeStore(at(5, 18));
  RenameTarget t = GetRenameTarget(log.get(), f.store, f.cursor);
  std::vector<Occurrence> occ = FindAllOccurrences(t, kUnitFile, f.store);
  std::vector<std::string> got;
  for (const Occurrence& o : occ) {
    EXPECT_EQ(o.file, kUnitFile);
    got.push_back(Str(o.range) + (o.isDefinition ? " def" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1:2-1:8 def", "2:20-2:26", "5:16-5:22", "6:16-6:22"}));

  // A null target, or a Store without an AST, yields no occurrences.
  EXPECT_TRUE(FindAllOccurrences(RenameTarget{}, kUnitFile, f.store).empty());
  EXPECT_TRUE(FindAllOccurrences(t, kUnitFile, Store{}).empty());
}

TEST(OccurrencesTest, UsesWithoutADefinition) {
  CapturedLog log;
  // Both uses name a local that no locals block defines, so only reference occurrences remain,
  // none marked as a definition.
  StoreFixture f = MakeStore("a = local.gone\nb = local.go|ne\n");
  RenameTarget t = GetRenameTarget(log.get(), f.store, f.cursor);
  EXPECT_TRUE(definitionOccurrences(t, kUnitFile, *f.store.ast).empty());
  std::vector<Occurrence> occ = FindAllOccurrences(t, kUnitFile, f.store);
  ASSERT_EQ(occ.size(), 2u);
  EXPECT_FALSE(occ[0].isDefinition);
  EXPECT_FALSE(occ[1].isDefinition);
}

TEST(IdentifierTest, IsValidIdentifier) {
  // Accepted names start with an ASCII letter or underscore, followed by letters, digits,
  // underscores or hyphens; a leading digit or hyphen, a blank, a dot, a dollar, a newline at
  // either end, non-ASCII bytes and the empty name are refused.
  for (const char* ok : {"region", "my-region", "_x", "A9_b-c", "x"}) {
    EXPECT_TRUE(IsValidIdentifier(ok)) << ok;
  }
  for (const char* bad :
       {"", "2region", "my region", "r\xC3\xA9gion", "-x", "a.b", "a\n", "\nb", "x$"}) {
    EXPECT_FALSE(IsValidIdentifier(bad)) << bad;
  }
  // The view is given its length explicitly so the embedded NUL reaches the check instead of
  // ending the string after "a".
  EXPECT_FALSE(IsValidIdentifier(std::string_view("a\0b", 3)));
}

// Flattens a workspace edit into "uri range newText" strings; an absent edit gives an empty list.
std::vector<std::string> edits(const std::optional<lsp::WorkspaceEdit>& e) {
  std::vector<std::string> out;
  if (!e) return out;
  for (const auto& [uri, list] : e->changes) {
    for (const lsp::TextEdit& t : list) out.push_back(uri + " " + Str(t.range) + " " + t.newText);
  }
  return out;
}

TEST(RenameTest, EditsFromAnyOccurrence) {
  // Renaming from the definition, from the reference inside the template or from `local` of the
  // indexed reference yields the same four edits, one per occurrence.
  const std::vector<std::string> want = {
      std::string(kUnitURI) + " 1:2-1:8 area", std::string(kUnitURI) + " 2:20-2:26 area",
      std::string(kUnitURI) + " 5:16-5:22 area", std::string(kUnitURI) + " 6:16-6:22 area"};
  for (std::string fixture : {at(1, 3), at(2, 21), at(6, 10)}) {
    CapturedLog log;
    State state;
    Fixture f = ParseFixture(fixture);
    state.OpenDocument(log.get(), kUnitURI, f.text);
    lsp::RenameResponse r =
        state.TextDocumentRename(log.get(), 4, kUnitURI, {f.line, f.character}, "area");
    EXPECT_EQ(edits(r.result), want) << fixture;
    EXPECT_EQ(r.response.id, 4);
  }
}

TEST(RenameTest, RefusalsAnswerNull) {
  struct Case {
    const char* name;
    const char* uri;
    std::string fixture;
    const char* newName;
    bool rejectedName;
  };
  // Invalid names are refused with one log line naming the rejected newName; a cursor off any
  // local, or a stack or values file, is refused without that line.
  const Case cases[] = {
      {"name starting with a digit", kUnitURI, at(1, 3), "2region", true},
      {"name with a blank", kUnitURI, at(1, 3), "my region", true},
      {"non-ASCII name", kUnitURI, at(1, 3), "r\xC3\xA9gion", true},
      {"empty name", kUnitURI, at(1, 3), "", true},
      {"no local under the cursor", kUnitURI, at(1, 13), "area", false},
      {"stack file", "file:///w/copperwick.stack.hcl", at(1, 3), "area", false},
      {"values file", "file:///w/copperwick.values.hcl", at(1, 3), "area", false},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    State state;
    Fixture f = ParseFixture(c.fixture);
    state.OpenDocument(log.get(), c.uri, f.text);
    lsp::RenameResponse r =
        state.TextDocumentRename(log.get(), 1, c.uri, {f.line, f.character}, c.newName);
    EXPECT_FALSE(r.result.has_value()) << c.name;
    auto rejected = log.With("Rejecting invalid identifier");
    EXPECT_EQ(rejected.size(), c.rejectedName ? 1u : 0u) << c.name;
    if (c.rejectedName && !rejected.empty()) {
      EXPECT_EQ(rejected[0]["newName"], c.newName);
    }
    // Only the name was wrong in the rejected cases: the cursor is on a local.
    EXPECT_EQ(state.PrepareRename(log.get(), 2, c.uri, {f.line, f.character}).result.has_value(),
              c.rejectedName)
        << c.name;
  }
}

// A hyphenated new name, the unchanged name and another local's name "b" are all carried out with
// two edits each; the three requests share one State and position and the later ones still find
// "a", so the returned edits leave the held document as it was.
TEST(RenameTest, HyphenatedAndUnchangedNamesAreCarriedOut) {
  CapturedLog log;
  State state;
  Fixture f = ParseFixture("locals {\n  a = 1\n  b = local.|a\n}\n");
  state.OpenDocument(log.get(), "file:///w/other.hcl", f.text);
  lsp::RenameResponse r =
      state.TextDocumentRename(log.get(), 1, "file:///w/other.hcl", {f.line, f.character}, "my-a");
  EXPECT_EQ(edits(r.result), (std::vector<std::string>{"file:///w/other.hcl 1:2-1:3 my-a",
                                                       "file:///w/other.hcl 2:12-2:13 my-a"}));
  r = state.TextDocumentRename(log.get(), 2, "file:///w/other.hcl", {f.line, f.character}, "a");
  EXPECT_EQ(edits(r.result).size(), 2u);
  // Renaming onto another local's name is not refused.
  r = state.TextDocumentRename(log.get(), 3, "file:///w/other.hcl", {f.line, f.character}, "b");
  EXPECT_EQ(edits(r.result).size(), 2u);
}

TEST(PrepareRenameTest, PlaceholderAndNameRange) {
  struct Case {
    const char* name;
    std::string fixture;
    const char* placeholder;  // nullptr: result null
    const char* range;
  };
  // PrepareRename answers with the local's current name as placeholder and the range of that name,
  // even with the cursor on `local` at 5:11; a value or an attribute outside locals answers null.
  const Case cases[] = {
      {"on the name of a reference", at(5, 18), "region", "5:16-5:22"},
      {"on `local` of a reference", at(5, 11), "region", "5:16-5:22"},
      {"on the definition", at(1, 5), "region", "1:2-1:8"},
      {"on a local's value", at(1, 13), nullptr, nullptr},
      {"on an attribute outside locals", at(4, 2), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    State state;
    Fixture f = ParseFixture(c.fixture);
    state.OpenDocument(log.get(), kUnitURI, f.text);
    lsp::PrepareRenameResponse r =
        state.PrepareRename(log.get(), 8, kUnitURI, {f.line, f.character});
    if (c.placeholder == nullptr) {
      EXPECT_FALSE(r.result.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(r.result.has_value()) << c.name;
    EXPECT_EQ(r.result->placeholder, c.placeholder) << c.name;
    EXPECT_EQ(Str(r.result->range), c.range) << c.name;
  }
}

}  // namespace
}  // namespace cw::server
