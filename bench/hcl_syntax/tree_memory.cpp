// `tree_memory [BYTES] FILE...`: how much memory the tree of one large file
// takes. Joins the files (one after another, each on fresh lines) until the
// text reaches BYTES (default 1,000,000), parses it once and prints
// {"bytes":N,"arena":N,"heap":N,"ratio":F}: `arena` is what the node arena
// reserved, `heap` everything the parse still holds while the tree is alive
// (arena included, the File's own copy of the text excluded), `ratio` is
// heap / bytes.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "hcl/syntax/parser.h"

int main(int argc, char** argv) {
  int first = 1;
  size_t want = 1000000;
  if (argc > 1 && std::strtoul(argv[1], nullptr, 10) > 0) {
    want = std::strtoul(argv[1], nullptr, 10);
    first = 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: tree_memory [BYTES] FILE...\n");
    return 2;
  }
  std::vector<std::string> missing;
  auto files = cw::bench::LoadFiles(std::vector<std::string>(argv + first, argv + argc), missing);
  if (files.empty()) {
    std::fprintf(stderr, "no readable files\n");
    return 2;
  }
  std::string text;
  for (size_t i = 0; text.size() < want; i = (i + 1) % files.size()) {
    text += files[i].text;
    text += "\n\n";
  }

  // A first parse warms the per-thread scratch space, which is not part of
  // the tree.
  { cw::hcl::syntax::ParseConfig(text, "big.hcl"); }
  size_t before = mallinfo2().uordblks;
  cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(text, "big.hcl");
  size_t after = mallinfo2().uordblks;
  size_t heap = after - before - file.bytes.capacity();
  std::printf("{\"bytes\":%zu,\"arena\":%zu,\"heap\":%zu,\"ratio\":%.2f}\n", text.size(),
              file.arena->BytesReserved(), heap, static_cast<double>(heap) / static_cast<double>(text.size()));
  return 0;
}
