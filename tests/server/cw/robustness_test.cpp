// Every request at every position of every prefix of a document answers
// without failing: broken text, positions past the end, huge offsets.
#include <gtest/gtest.h>

#include <string>

#include "server/cw/state.h"
#include "test_log.h"

namespace cw::server {
namespace {

const char* const kDoc =
    "include \"root\" {\n"
    "  path = find_in_parent_folders(\"root.hcl\")\n"
    "}\n"
    "locals {\n"
    "  r = \"eu\"\n"
    "  n = \"${local.r}-${[for x in local.l : x if x != \"\"][0]}\"\n"
    "}\n"
    "dependency \"vpc\" {\n"
    "  config_path = \"../vpc\"\n"
    "}\n"
    "inputs = { a = local.r.b, c = local[\"r\"], d = -local.n }\n"
    "x = <<EOT\n${local.r}\nEOT\n";

TEST(RobustnessTest, EveryPrefixAndPositionAnswers) {
  // Only error records are captured, so the debug lines of thousands of requests are not kept.
  CapturedLog log(logger::kError);
  State state;
  const std::string uri = "file:///w/copperwick.hcl";
  const std::string doc = kDoc;
  // Offsets tried on each line: the start, two inside typical names, and the largest uint32 value,
  // which must not break position arithmetic; lines run to 15, well past the document's last line.
  const uint32_t characters[] = {0, 4, 12, 4294967295u};
  // Cutting at every byte, including the empty prefix and the full text, yields unterminated
  // strings, blocks, interpolations and heredocs.
  for (size_t cut = 0; cut <= doc.size(); ++cut) {
    state.UpdateDocument(log.get(), uri, doc.substr(0, cut));
    for (uint32_t line = 0; line < 16; ++line) {
      for (uint32_t ch : characters) {
        const lsp::Position pos{line, ch};
        state.Hover(log.get(), 1, uri, pos);
        lsp::DefinitionResponse def = state.Definition(log.get(), 2, uri, pos);
        // Definition names the requested uri in every answer, even when nothing is found.
        ASSERT_EQ(def.result.uri, uri);
        state.TextDocumentCompletion(log.get(), 3, uri, pos);
        state.TextDocumentReferences(log.get(), 4, uri, pos, true);
        state.PrepareRename(log.get(), 5, uri, pos);
        lsp::RenameResponse r = state.TextDocumentRename(log.get(), 6, uri, pos, "renamed");
        if (r.result) {
          for (const auto& [key, edits] : r.result->changes) {
            EXPECT_EQ(key, uri);
            for (const lsp::TextEdit& e : edits) {
              // Every edit replaces a name on one line, never more.
              EXPECT_EQ(e.range.start.line, e.range.end.line);
              EXPECT_LT(e.range.start.character, e.range.end.character);
            }
          }
        }
      }
    }
    // Formatting gives exactly one whole-document edit for every prefix, even one that does not
    // parse.
    ASSERT_EQ(state.TextDocumentFormatting(log.get(), 7, uri).result.size(), 1u);
  }
}

}  // namespace
}  // namespace cw::server
