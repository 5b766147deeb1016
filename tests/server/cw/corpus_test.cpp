// Real-world HCL files: every local reference is a rename target whose
// occurrences include it, and node lookup at every node start finds a node
// that covers the position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hcl/syntax/walker.h"
#include "server/ast/indexed_ast.h"
#include "server/ast/position.h"
#include "server/ast/walk.h"
#include "server/cw/rename.h"
#include "test_log.h"
#include "golden_files.h"

namespace cw::server {
namespace {

namespace fs = std::filesystem;

// Collects every .tf, .hcl and .tfvars file under the shared corpus. The error_code overloads do
// not throw, so a missing directory or a failed walk yields an empty list, which the test turns
// into a skip. Sorting keeps failures in a stable order from run to run.
std::vector<fs::path> corpusFiles() {
  std::vector<fs::path> out;
  const fs::path root = fs::path(CW_SOURCE_DIR) / ".." / "shared" / "corpus" / "hcl";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".tf" || ext == ".hcl" || ext == ".tfvars")) {
      out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

using cw::golden::ReadFile;

// Half-open by line and then column, with bytes ignored: the range 2:1-2:5 covers 2:4 but not 2:5.
// This is why a zero-width node is skipped below.
bool covers(const hcl::Range& r, const hcl::Pos& p) {
  bool afterStart = p.line > r.start.line || (p.line == r.start.line && p.column >= r.start.column);
  bool beforeEnd = p.line < r.end.line || (p.line == r.end.line && p.column < r.end.column);
  return afterStart && beforeEnd;
}

TEST(CorpusTest, LookupAndLocalOccurrencesHoldOnRealFiles) {
  const std::vector<fs::path> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "corpus not available";
  size_t references = 0;
  for (const fs::path& path : files) {
    const std::string text = ReadFile(path);
    const std::string name = path.string();
    ast::ParseResult parsed = ast::ParseHCLFile(name, text);
    ASSERT_NE(parsed.ast, nullptr) << name;
    const ast::IndexedAST& tree = *parsed.ast;

    // Each node listed on each indexed line is looked up at its own start, and the lookup must
    // return some node covering that point, though not necessarily the same one.
    for (int64_t line = 1; line < tree.Index().LineCount(); ++line) {
      for (const ast::IndexedNode* n : tree.Index().At(line)) {
        const hcl::Pos at = n->Range().start;
        const ast::IndexedNode* found = tree.FindNodeAt(at);
        // An empty node (zero width) cannot cover its own start; all others must be found.
        if (n->Range().start == n->Range().end) continue;
        ASSERT_NE(found, nullptr) << name << " " << n->String();
        EXPECT_TRUE(covers(found->Range(), at))
            << name << " " << n->String() << " found " << found->String();
      }
    }

    // The store shares the tree already parsed, so rename and occurrence search see the same nodes
    // and ranges as the walk below.
    Store store;
    store.ast = parsed.ast;
    store.document = text;
    store.fileType = FileType::Unknown;
    CapturedLog log(logger::kError);
    // Occurrences are cached per local name, and the cache is reset for each file.
    std::map<std::string, std::vector<Occurrence>> occurrencesByName;
    hcl::syntax::Walk(
        *tree.HCLFile().body,
        [&](const hcl::syntax::Node& node) {
          const auto* expr = node.As<hcl::syntax::ScopeTraversalExpr>();
          // Only `local.<name>` references count; a bare `local` or an index step such as
          // `local[0]` is skipped.
          if (expr == nullptr || expr->traversal.size() < 2 || expr->traversal[0].name != "local" ||
              !expr->traversal[1].IsAttr()) {
            return;
          }
          ++references;
          const hcl::Range ident = ast::TraverseAttrIdentRange(expr->traversal[1]);
          // The cursor is placed on the first byte of the name itself, converted from an HCL
          // position to a text position.
          const ast::TextPosition cursor = tree.Positions().FromHCL(ident.start);
          RenameTarget t = GetRenameTarget(log.get(), store, cursor);
          // An ASSERT inside the lambda returns from the lambda alone, so a failure stops only
          // this node and the walk goes on.
          ASSERT_EQ(t.name, expr->traversal[1].name) << name << " at " << ident.start.line;
          // One search per name and file: the walk over the body dominates the cost.
          auto [it, fresh] = occurrencesByName.try_emplace(t.name);
          if (fresh) it->second = FindAllOccurrences(t, name, store);
          const std::vector<Occurrence>& occ = it->second;
          // The occurrence must match the identifier's range exactly, not the wider range of the
          // traversal step.
          const ast::TextRange want = tree.Positions().FromHCL(ident);
          EXPECT_TRUE(std::any_of(occ.begin(), occ.end(),
                                  [&](const Occurrence& o) { return o.range == want; }))
              << name << " at " << ident.start.line;
        },
        {});
  }
  // Guards against a corpus that parses but has almost no local references, which would leave the
  // rename checks vacuous.
  EXPECT_GT(references, 100u);
}

}  // namespace
}  // namespace cw::server
