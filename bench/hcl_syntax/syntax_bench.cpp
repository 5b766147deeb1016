// Lexing and parsing the whole real-world corpus, reported in bytes/second.
#include <benchmark/benchmark.h>

#include <memory>

#include "corpus_files.h"
#include "hcl/syntax/lexer.h"
#include "hcl/syntax/parser.h"

namespace {

// The corpus is loaded on the first call and kept for the whole run. CW_SOURCE_DIR must be a
// string literal, since it is joined to the path by literal concatenation.
const std::vector<cw::bench::SourceFile>& corpus() {
  static const auto files = cw::bench::LoadCorpus(CW_SOURCE_DIR "/../shared/corpus/hcl");
  return files;
}

// The sizes are summed again on each call; this is only called after the timed loop.
int64_t corpusBytes() {
  int64_t n = 0;
  for (const auto& f : corpus()) n += static_cast<int64_t>(f.text.size());
  return n;
}

void BM_LexCorpus(benchmark::State& state) {
  // An absent corpus is reported as an error rather than as a pass over zero bytes.
  if (corpus().empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  // The name is interned once, outside the timed loop, so interning is not part of the lexing
  // time.
  auto name = cw::hcl::FileName::Intern("bench.hcl");
  for (auto _ : state) {
    for (const auto& f : corpus()) {
      cw::hcl::LexResult r = cw::hcl::LexConfig(f.text, name);
      benchmark::DoNotOptimize(r.tokens.data());
    }
  }
  // Each iteration is one pass over every file, so the whole corpus counts as the bytes for one
  // iteration.
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_LexCorpus)->Unit(benchmark::kMillisecond);

void BM_ParseCorpus(benchmark::State& state) {
  if (corpus().empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  for (auto _ : state) {
    for (const auto& f : corpus()) {
      cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(f.text, "bench.hcl");
      benchmark::DoNotOptimize(file.body);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpusBytes());
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
