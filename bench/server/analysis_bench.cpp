// The server's whole analysis of one edit (parse, index, evaluate, filter and convert the
// diagnostics) of a realistic unit, of a 5,000-line unit and of units whose dependencies
// are on disk, the stack a dependency chain takes, and the memory a stored document holds
// against its text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pthread.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

void runAnalysisAt(benchmark::State& state, const std::string& path, const std::string& text) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  const std::string uri = "file://" + path;
  State docs;
  docs.OpenDocument(*log, uri, text);
  for (auto _ : state) benchmark::DoNotOptimize(docs.UpdateDocument(*log, uri, text));
}

void runAnalysis(benchmark::State& state, const std::string& text) {
  runAnalysisAt(state, cwbench::unitTree() + "/copperwick.hcl", text);
}

void BM_Analysis_RealisticUnit(benchmark::State& state) { runAnalysis(state, cwbench::realisticUnit()); }
BENCHMARK(BM_Analysis_RealisticUnit)->Unit(benchmark::kMillisecond);

void BM_Analysis_5000Lines(benchmark::State& state) { runAnalysis(state, cwbench::largeUnit()); }
BENCHMARK(BM_Analysis_5000Lines)->Unit(benchmark::kMillisecond);

// A tree of units under a fresh temporary root: each entry is a path
// relative to it and the unit's text.
std::string writeUnits(const std::string& name, const std::vector<std::pair<std::string, std::string>>& units) {
  const auto root = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(root);
  for (const auto& [rel, text] : units) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  return root.string();
}

// A unit whose three dependencies exist on disk, so that each edit reads
// them (inputs and cycle search) besides evaluating the unit.
void BM_Analysis_ThreeDependenciesOnDisk(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> units;
  std::string app = "locals {\n  env = \"dev\"\n}\n";
  for (const char* dep : {"vpc", "db", "cache"}) {
    units.emplace_back(std::string(dep) + "/copperwick.hcl",
                       "locals {\n  name = \"" + std::string(dep) + "\"\n}\niam_role = \"\"\ninputs = { name = local.name }\n");
    app += std::string("dependency \"") + dep + "\" {\n  config_path = \"../" + dep + "\"\n" +
           "  mock_outputs = { id = \"mock-" + dep + "\" }\n}\n";
  }
  app += "inputs = {\n  vpc = dependency.vpc.outputs.id\n  db = dependency.db.outputs.id\n  env = local.env\n}\n";
  units.emplace_back("app/copperwick.hcl", app);
  const std::string root = writeUnits("cw-bench-three-deps", units);
  runAnalysisAt(state, root + "/app/copperwick.hcl", app);
}
BENCHMARK(BM_Analysis_ThreeDependenciesOnDisk)->Unit(benchmark::kMillisecond);

// A unit at the head of a chain of `length` units, each depending on the next.
std::string writeChain(int length) {
  std::vector<std::pair<std::string, std::string>> units;
  for (int i = 0; i < length; ++i) {
    const std::string next = i + 1 < length ? "dependency \"next\" { config_path = \"../u" + std::to_string(i + 1) + "\" }\n" : "";
    units.emplace_back("u" + std::to_string(i) + "/copperwick.hcl", next + "inputs = {}\n");
  }
  return writeUnits("cw-bench-chain-" + std::to_string(length), units) + "/u0/copperwick.hcl";
}

// The analysis of the head of a chain of units: the cycle search reads every unit, so
// the time grows with the chain's length and should grow no faster.
void BM_Analysis_DependencyChain(benchmark::State& state) {
  const std::string head = writeChain(static_cast<int>(state.range(0)));
  runAnalysisAt(state, head, "dependency \"next\" { config_path = \"../u1\" }\ninputs = {}\n");
}
BENCHMARK(BM_Analysis_DependencyChain)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// The deepest stack `work` used, measured on a thread whose stack was
// filled with a pattern beforehand.
size_t stackHighWater(const std::function<void()>& work) {
  constexpr size_t kStack = 64 << 20;
  constexpr unsigned char kPattern = 0xA5;
  std::vector<unsigned char> stack(kStack, kPattern);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack.data(), kStack);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) != 0) return 0;
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  size_t untouched = 0;
  while (untouched < kStack && stack[untouched] == kPattern) ++untouched;
  return kStack - untouched;
}

// Stack used by the analysis of a chain's head, for a short and a long
// chain: what one more level of the cycle search costs.
void BM_DependencyChainStack(benchmark::State& state) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  auto measure = [&](int length) {
    const std::string head = writeChain(length);
    const std::string text = "dependency \"next\" { config_path = \"../u1\" }\ninputs = {}\n";
    return stackHighWater([&] {
      State docs;
      docs.OpenDocument(*log, "file://" + head, text);
    });
  };
  size_t shortChain = 0, longChain = 0;
  for (auto _ : state) {
    shortChain = measure(20);
    longChain = measure(200);
  }
  state.counters["stack_bytes_chain20"] = static_cast<double>(shortChain);
  state.counters["stack_bytes_chain200"] = static_cast<double>(longChain);
  state.counters["stack_bytes_per_level"] =
      (static_cast<double>(longChain) - static_cast<double>(shortChain)) / 180.0;
}
BENCHMARK(BM_DependencyChainStack)->Iterations(1)->Unit(benchmark::kMillisecond);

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
