// Evaluation cost of large inputs; each benchmark runs at several sizes so
// that the per-element cost shows whether evaluation stays linear.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"

namespace {

using namespace cw::hcl;

Value numberList(int64_t n) {
  std::vector<Value> xs;
  xs.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) xs.push_back(Value::NumberIntVal(i));
  return Value::ListVal(std::move(xs));
}

void evalLoop(benchmark::State& state, const std::string& src, const EvalContext& ctx) {
  syntax::ParsedExpr parsed = syntax::ParseExpression(src, "bench.hcl");
  if (parsed.diags.HasErrors()) {
    state.SkipWithError("parse failed");
    return;
  }
  for (auto _ : state) {
    EvalResult r = Evaluate(*parsed.expr, &ctx);
    benchmark::DoNotOptimize(r.value);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// [for i in xs : i * 2] over a list variable of N numbers.
void BM_ForOverList(benchmark::State& state) {
  EvalContext ctx;
  ctx.SetVariable("xs", numberList(state.range(0)));
  evalLoop(state, "[for i in xs : i * 2]", ctx);
}
BENCHMARK(BM_ForOverList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// {for s in names : s => upper} over N distinct strings: an object result.
void BM_ForObjectOverList(benchmark::State& state) {
  std::vector<Value> names;
  for (int64_t i = 0; i < state.range(0); ++i) names.push_back(Value::StringVal("name_" + std::to_string(i)));
  EvalContext ctx;
  ctx.SetVariable("names", Value::ListVal(std::move(names)));
  evalLoop(state, "{for s in names : s => s}", ctx);
}
BENCHMARK(BM_ForObjectOverList)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// An object constructor with N literal attributes.
void BM_ObjectConstructor(benchmark::State& state) {
  std::string src = "{\n";
  for (int64_t i = 0; i < state.range(0); ++i) src += "  attr_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  src += "}";
  EvalContext ctx;
  evalLoop(state, src, ctx);
}
BENCHMARK(BM_ObjectConstructor)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// objs[*].name over a list of N objects.
void BM_SplatOverObjects(benchmark::State& state) {
  std::vector<Value> objs;
  for (int64_t i = 0; i < state.range(0); ++i) {
    objs.push_back(Value::ObjectVal({{"name", Value::StringVal("n" + std::to_string(i))}, {"id", Value::NumberIntVal(i)}}));
  }
  EvalContext ctx;
  ctx.SetVariable("objs", Value::ListVal(std::move(objs)));
  evalLoop(state, "objs[*].name", ctx);
}
BENCHMARK(BM_SplatOverObjects)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A unit's inputs reshaped from a map of N objects: a 'for' over the map
// whose body builds a nested object per entry from its key and attributes,
// with a template and a conditional, as configurations do.
void BM_ForOverMapOfObjects(benchmark::State& state) {
  std::vector<ValueEntry> instances;
  for (int64_t i = 0; i < state.range(0); ++i) {
    instances.emplace_back(
        "instance_" + std::to_string(i),
        Value::ObjectVal({{"type", Value::StringVal(i % 2 ? "t3.small" : "c5.large")},
                          {"count", Value::NumberIntVal(i % 5)},
                          {"public", Value::BoolVal(i % 3 == 0)}}));
  }
  EvalContext ctx;
  ctx.SetVariable("instances", Value::ObjectVal(std::move(instances)));
  ctx.SetVariable("env", Value::StringVal("production"));
  evalLoop(state,
           "{ for name, inst in instances : name => {\n"
           "  type   = inst.type\n"
           "  count  = inst.count * (env == \"production\" ? 2 : 1)\n"
           "  labels = { role = name, zone = \"${env}-${name}\", exposed = inst.public ? \"yes\" : \"no\" }\n"
           "} }",
           ctx);
}
BENCHMARK(BM_ForOverMapOfObjects)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// o[*][o[*][...[1.7]]] nested N deep: each level fails and a failing splat
// evaluates its per-element expression again for the result type, so the
// work doubles per level until the evaluation step budget stops it.
void BM_NestedFailingSplats(benchmark::State& state) {
  std::string src = "1.7";
  for (int64_t i = 0; i < state.range(0); ++i) src = "o[*][" + src + "]";
  EvalContext ctx;
  ctx.SetVariable("o", Value::ObjectVal({{"name", Value::StringVal("x")}}));
  evalLoop(state, src, ctx);
}
BENCHMARK(BM_NestedFailingSplats)->Arg(8)->Arg(12)->Arg(16)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
