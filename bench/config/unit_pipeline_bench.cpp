// The unit pipeline on every edit: ParseConfigString of a realistic unit (an include, three dependencies, 50 locals, about 200 lines) and of a 5,000-line unit, with the language server's parsing context.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/unit_pipeline.h"
#include "unit_sources.h"

namespace {

using namespace cw;
using cwbench::largeUnit;
using cwbench::realisticUnit;
using cwbench::unitTree;

cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

void runPipeline(benchmark::State& state, const std::string& text) {
  const std::string dir = unitTree();
  const std::string path = dir + "/copperwick.hcl";
  auto logger = quietLogger();
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  for (auto _ : state) {
    // The server builds a fresh context per edit.
    auto ctx = config::NewParsingContext(logger);
    ctx->CopperwickConfigPath = path;
    ctx->WorkingDir = dir;
    ctx->SkipOutput = true;
    ctx->MaxFoldersToCheck = 100;
    auto [config, err] = config::ParseConfigString({}, *ctx, logger, path, text);
    benchmark::DoNotOptimize(config);
    // A realistic unit evaluates cleanly; an error would mean the benchmark measures a shortcut.
    if (!config || err) state.SkipWithError(("unexpected result: " + err.Message()).c_str());
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_ParseConfigString_RealisticUnit(benchmark::State& state) { runPipeline(state, realisticUnit()); }
BENCHMARK(BM_ParseConfigString_RealisticUnit)->Unit(benchmark::kMillisecond);

void BM_ParseConfigString_5000Lines(benchmark::State& state) { runPipeline(state, largeUnit()); }
BENCHMARK(BM_ParseConfigString_5000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
