// Cost of parsing and indexing a large unit file, and of finding the node at a position.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/walker.h"
#include "server/ast/indexed_ast.h"

namespace {

// A unit-like document of about `lines` lines: locals referring to each
// other, dependency blocks, templates, function calls and nested objects.
std::string makeDocument(int lines) {
  std::string doc = "include \"root\" {\n  path = find_in_parent_folders(\"root.hcl\")\n}\n\n";
  int written = 4;
  int n = 0;
  while (written < lines) {
    doc += "locals {\n";
    for (int i = 0; i < 20; ++i, ++n) {
      doc += "  name_" + std::to_string(n) + " = \"${local.name_" +
             std::to_string(n > 0 ? n - 1 : 0) + "}-" + std::to_string(n) + "\"\n";
    }
    doc += "}\n\ndependency \"d" + std::to_string(n) + "\" {\n  config_path = \"../d" +
           std::to_string(n) + "\"\n  mock_outputs = {\n    id   = \"mock\"\n    list = [1, 2, " +
           "local.name_" + std::to_string(n - 1) + "]\n  }\n}\n\n";
    doc +=
        "inputs = {\n  a = merge(local.name_1, { b = upper(local.name_2) })\n  c = [for x in "
        "local.name_3 : x if x != \"\"]\n}\n\n";
    written += 22 + 10 + 5;
  }
  return doc;
}

const std::string& document() {
  static const std::string doc = makeDocument(5000);
  return doc;
}

void BM_ParseOnly(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    cw::hcl::syntax::File f = cw::hcl::syntax::ParseConfig(doc, "copperwick.hcl");
    benchmark::DoNotOptimize(f.body);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndIndex(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    cw::ast::ParseResult r = cw::ast::ParseHCLFile("copperwick.hcl", doc);
    benchmark::DoNotOptimize(r.ast.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
  state.counters["lines"] = 5000;
}
BENCHMARK(BM_ParseAndIndex)->Unit(benchmark::kMillisecond);

// Indexing alone: the parse of each iteration is left out of the timing.
void BM_IndexOnly(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    state.PauseTiming();
    cw::hcl::syntax::File f = cw::hcl::syntax::ParseConfig(doc, "copperwick.hcl");
    state.ResumeTiming();
    std::shared_ptr<const cw::ast::IndexedAST> ast = cw::ast::IndexAST(std::move(f));
    benchmark::DoNotOptimize(ast.get());
    state.PauseTiming();
    ast.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_IndexOnly)->Unit(benchmark::kMillisecond);

// The tree walk alone, to tell walking from index building.
void BM_WalkOnly(benchmark::State& state) {
  cw::hcl::syntax::File f = cw::hcl::syntax::ParseConfig(document(), "copperwick.hcl");
  struct Counter : cw::hcl::syntax::Walker {
    size_t n = 0;
    void Enter(const cw::hcl::syntax::Node&) override { ++n; }
    void Leave(const cw::hcl::syntax::Node&) override {}
  };
  for (auto _ : state) {
    Counter c;
    cw::hcl::syntax::Walk(*f.body, c);
    benchmark::DoNotOptimize(c.n);
  }
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

// Positions spread over the document: on names, values, inside templates,
// in indentation and on blank lines (which exercise the backward search).
void BM_FindNodeAt(benchmark::State& state) {
  cw::ast::ParseResult r = cw::ast::ParseHCLFile("copperwick.hcl", document());
  std::vector<cw::hcl::Pos> positions;
  for (int32_t line = 1; line <= 5000; line += 7) {
    for (int32_t col : {1, 3, 12, 20, 40}) positions.push_back({line, col, 0});
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(r.ast->FindNodeAt(positions[i]));
    if (++i == positions.size()) i = 0;
  }
}
BENCHMARK(BM_FindNodeAt);

}  // namespace
