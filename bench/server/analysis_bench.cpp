// The server's whole analysis of one edit (parse, index, evaluate, filter and convert the
// diagnostics) of a realistic unit, of a 5,000-line unit and of a stack of 200 units, and
// the memory a stored document holds against its text.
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

// A stack file of 200 units and 20 nested stacks whose paths and values read its locals.
std::string largeStack() {
  std::string text = "locals {\n  env    = \"prod\"\n  region = upper(\"eu\")\n  prefix = \"${local.env}-${local.region}\"\n}\n";
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    text += "unit \"u" + n + "\" {\n  source = \"../units/u" + n + "\"\n  path   = \"${local.prefix}/u" + n +
            "\"\n  values = { index = " + n + ", env = local.env }\n}\n";
  }
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    text += "stack \"s" + n + "\" {\n  source = \"../stacks/s" + n + "\"\n  path   = \"s" + n + "\"\n}\n";
  }
  return text;
}

void BM_Analysis_StackOf200Units(benchmark::State& state) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  const std::string uri = "file://" + cwbench::unitTree() + "/copperwick.stack.hcl";
  const std::string text = largeStack();
  State docs;
  docs.OpenDocument(*log, uri, text);
  for (auto _ : state) benchmark::DoNotOptimize(docs.UpdateDocument(*log, uri, text));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Analysis_StackOf200Units)->Unit(benchmark::kMillisecond);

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
