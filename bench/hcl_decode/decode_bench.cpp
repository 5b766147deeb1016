// Decoding a 5,000-line unit file's body into records against parsing it: both measured, and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "hcl/decode/record.h"
#include "hcl/decode/record_unit_records.h"
#include "hcl/syntax/parser.h"
#include "unit_source.h"

namespace {

using namespace cw::hcl;

// The benchmarks' argument is the share of the file's lines in `inputs`
// (the rest are blocks): evaluating a large inputs object is the costliest
// part of a decode, so the ratio is shown for an inputs-heavy and a
// block-heavy file.
unitbench::Shape shape(const benchmark::State& state) {
  return unitbench::Shape{5000, static_cast<int>(state.range(0))};
}

const std::string& source(const unitbench::Shape& s) {
  static std::map<int, std::string> sources;
  auto [it, added] = sources.try_emplace(s.inputs_percent);
  if (added) it->second = unitbench::UnitSource(s);
  return it->second;
}

// Decoding from a parse made beforehand: reading the body against the
// tables' schemas, evaluating every attribute, filling the records.
unitfile::UnitFile decode(const syntax::File& file, const EvalContext& ctx, benchmark::State& state) {
  unitfile::UnitFile unit;
  Diagnostics diags = DecodeBody(*NativeBody(file), &ctx, unit);
  if (!diags.empty()) state.SkipWithError((diags[0].summary + ": " + diags[0].detail).c_str());
  return unit;
}

void BM_ParseUnitFile(benchmark::State& state) {
  const std::string& src = source(shape(state));
  for (auto _ : state) {
    syntax::File f = syntax::ParseConfig(src, "unit.hcl");
    benchmark::DoNotOptimize(f.body);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ParseUnitFile)->ArgName("inputs_percent")->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_DecodeUnitFile(benchmark::State& state) {
  const std::string& src = source(shape(state));
  syntax::File f = syntax::ParseConfig(src, "unit.hcl");
  EvalContext ctx = unitbench::UnitContext(shape(state));
  for (auto _ : state) {
    unitfile::UnitFile unit = decode(f, ctx, state);
    benchmark::DoNotOptimize(unit.inputs);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_DecodeUnitFile)->ArgName("inputs_percent")->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond);

// Both steps timed in each iteration, so that machine load affects them
// alike; decode_per_parse is the figure that must stay below 1.
void BM_DecodeOverParse(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string& src = source(shape(state));
  EvalContext ctx = unitbench::UnitContext(shape(state));
  Clock::duration parse{}, dec{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    syntax::File f = syntax::ParseConfig(src, "unit.hcl");
    auto t1 = Clock::now();
    unitfile::UnitFile unit = decode(f, ctx, state);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(unit.inputs);
    parse += t1 - t0;
    dec += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["parse_us"] = std::chrono::duration<double, std::micro>(parse).count() / n;
  state.counters["decode_us"] = std::chrono::duration<double, std::micro>(dec).count() / n;
  state.counters["decode_per_parse"] =
      std::chrono::duration<double>(dec).count() / std::chrono::duration<double>(parse).count();
}
BENCHMARK(BM_DecodeOverParse)->ArgName("inputs_percent")->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
