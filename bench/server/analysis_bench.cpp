// The server's whole analysis of one edit (parse, index, evaluate, filter and convert the
// diagnostics) of a realistic unit and of a 5,000-line unit, and the memory a stored
// document holds against its text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "server/cw/state.h"
#include "server/logger/logger.h"
#include "unit_sources.h"

namespace {

using namespace cw::server;
namespace logger = cw::logger;

struct NullSink : logger::Sink {
  bool Write(std::string_view) override { return true; }
  std::optional<std::string> Close() override { return std::nullopt; }
};

void runAnalysis(benchmark::State& state, const std::string& text) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  const std::string uri = "file://" + cwbench::unitTree() + "/copperwick.hcl";
  State docs;
  docs.OpenDocument(*log, uri, text);
  for (auto _ : state) benchmark::DoNotOptimize(docs.UpdateDocument(*log, uri, text));
}

void BM_Analysis_RealisticUnit(benchmark::State& state) { runAnalysis(state, cwbench::realisticUnit()); }
BENCHMARK(BM_Analysis_RealisticUnit)->Unit(benchmark::kMillisecond);

void BM_Analysis_5000Lines(benchmark::State& state) { runAnalysis(state, cwbench::largeUnit()); }
BENCHMARK(BM_Analysis_5000Lines)->Unit(benchmark::kMillisecond);

// Heap bytes held per stored document, as a multiple of its text's size.
void storedMemory(benchmark::State& state, const std::string& text) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  const std::string dir = cwbench::unitTree();
  constexpr int kDocuments = 20;
  double ratio = 0;
  for (auto _ : state) {
    State docs;
    size_t before = mallinfo2().uordblks;
    for (int i = 0; i < kDocuments; ++i)
      docs.OpenDocument(*log, "file://" + dir + "/d" + std::to_string(i) + "/copperwick.hcl", text);
    size_t after = mallinfo2().uordblks;
    ratio = static_cast<double>(after - before) / kDocuments / static_cast<double>(text.size());
  }
  state.counters["bytes_per_text_byte"] = ratio;
  state.counters["text_bytes"] = static_cast<double>(text.size());
}

void BM_StoredMemory_RealisticUnit(benchmark::State& state) { storedMemory(state, cwbench::realisticUnit()); }
BENCHMARK(BM_StoredMemory_RealisticUnit)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StoredMemory_5000Lines(benchmark::State& state) { storedMemory(state, cwbench::largeUnit()); }
BENCHMARK(BM_StoredMemory_5000Lines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
