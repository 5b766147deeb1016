// What running a program costs an evaluation: the runner alone, run_cmd without caches (the server's case) and with a warm cache, and a large output.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "config/builtins_process.h"
#include "config/config_caches.h"
#include "config/parsing_context.h"
#include "platform/process.h"

namespace {

using namespace cw;

// A logger whose output callback drops each line and reports success, so nothing is written
// anywhere.
cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

config::ParsingContextPtr unitContext() {
  auto ctx = config::NewParsingContext(quietLogger());
  const std::string dir = std::filesystem::temp_directory_path().string();
  ctx->CopperwickConfigPath = dir + "/copperwick.hcl";
  ctx->WorkingDir = dir;
  // Both writers discard, so a program run through the context prints nothing.
  ctx->Writers.Writer = config::DiscardWriter();
  ctx->Writers.ErrWriter = config::DiscardWriter();
  return ctx;
}

void BM_RunProcessTrue(benchmark::State& state) {
  platform::ProcessSpec spec;
  spec.program = "true";
  for (auto _ : state) benchmark::DoNotOptimize(platform::RunProcess(spec));
}
BENCHMARK(BM_RunProcessTrue)->Unit(benchmark::kMillisecond);

void BM_RunCmdEchoUncached(benchmark::State& state) {
  auto ctx = unitContext();
  auto logger = quietLogger();
  // An empty call context carries no caches, so every iteration starts echo anew, as the server
  // does.
  for (auto _ : state) benchmark::DoNotOptimize(config::RunCommand({}, *ctx, logger, {"echo", "hello"}));
}
BENCHMARK(BM_RunCmdEchoUncached)->Unit(benchmark::kMillisecond);

void BM_RunCmdEchoCached(benchmark::State& state) {
  auto ctx = unitContext();
  auto logger = quietLogger();
  config::CallContext call{std::make_shared<config::RunCaches>()};
  // One run before the loop fills the shared caches, so the timed calls find the result already
  // held; this benchmark is reported in the default unit rather than milliseconds.
  config::RunCommand(call, *ctx, logger, {"echo", "hello"});
  for (auto _ : state) benchmark::DoNotOptimize(config::RunCommand(call, *ctx, logger, {"echo", "hello"}));
}
BENCHMARK(BM_RunCmdEchoCached);

// Ten megabytes on standard output, read while the program writes.
void BM_RunProcess10MB(benchmark::State& state) {
  platform::ProcessSpec spec;
  spec.program = "head";
  // 10485760 bytes is 10 × 1024 × 1024; head copies that much from /dev/zero, and
  // SetBytesProcessed turns the iteration count into throughput.
  spec.args = {"-c", "10485760", "/dev/zero"};
  for (auto _ : state) benchmark::DoNotOptimize(platform::RunProcess(spec));
  state.SetBytesProcessed(state.iterations() * 10485760);
}
BENCHMARK(BM_RunProcess10MB)->Unit(benchmark::kMillisecond);

}  // namespace
