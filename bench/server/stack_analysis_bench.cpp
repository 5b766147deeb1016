// The server's whole analysis of one edit of a stack file: parse, index, locals, the decode
// of its units and nested stacks, their checks, the value form and the diagnostics.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "server/cw/state.h"
#include "server/logger/logger.h"

namespace {

using namespace cw::server;
namespace logger = cw::logger;

struct NullSink : logger::Sink {
  bool Write(std::string_view) override { return true; }
  std::optional<std::string> Close() override { return std::nullopt; }
};

// A stack file of `units` units and a tenth as many nested stacks whose paths and values
// read its locals.
std::string stackOf(int units) {
  std::string text =
      "locals {\n  env    = \"prod\"\n  region = upper(\"eu\")\n  prefix = \"${local.env}-${local.region}\"\n}\n";
  for (int i = 0; i < units; ++i) {
    const std::string n = std::to_string(i);
    text += "unit \"u" + n + "\" {\n  source = \"../units/u" + n + "\"\n  path   = \"${local.prefix}/u" + n +
            "\"\n  values = { index = " + n + ", env = local.env }\n}\n";
  }
  for (int i = 0; i < units / 10; ++i) {
    const std::string n = std::to_string(i);
    text += "stack \"s" + n + "\" {\n  source = \"../stacks/s" + n + "\"\n  path   = \"s" + n + "\"\n}\n";
  }
  return text;
}

void BM_Analysis_Stack(benchmark::State& state) {
  auto log = logger::NewJsonLogger(std::make_unique<NullSink>(), logger::kInfo);
  const std::string uri = "file:///bench/live/copperwick.stack.hcl";
  const std::string text = stackOf(static_cast<int>(state.range(0)));
  State docs;
  docs.OpenDocument(*log, uri, text);
  for (auto _ : state) benchmark::DoNotOptimize(docs.UpdateDocument(*log, uri, text));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Analysis_Stack)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
