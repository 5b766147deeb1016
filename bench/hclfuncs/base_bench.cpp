// Cost of the base library's heavy functions; each runs at several sizes so
// that bytes or items per second show whether the function stays linear.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace {

using namespace cw::hcl;

// Every base function is registered under its own name and no variables are set; each benchmark
// adds the variables its expression reads.
EvalContext baseContext() {
  EvalContext ctx;
  for (auto& [name, f] : cw::hclfuncs::BaseFunctions()) ctx.SetFunction(name, f);
  return ctx;
}

enum class Rate { Bytes, Items };

// Calls the expression once per iteration; `amount` bytes or items per call for the rate.
void evalLoop(benchmark::State& state, const std::string& src, const EvalContext& ctx, int64_t amount,
              Rate rate = Rate::Bytes) {
  // Parsed once, outside the timed loop, so only evaluation is measured; a parse error skips the
  // benchmark before any iteration.
  syntax::ParsedExpr parsed = syntax::ParseExpression(src, "bench.hcl");
  if (parsed.diags.HasErrors()) {
    state.SkipWithError("parse failed");
    return;
  }
  for (auto _ : state) {
    EvalResult r = Evaluate(*parsed.expr, &ctx);
    if (r.diags.HasErrors()) {
      // The first diagnostic's detail becomes the skip message, and the loop ends at once.
      state.SkipWithError(r.diags.begin()->detail.c_str());
      return;
    }
    benchmark::DoNotOptimize(r.value);
  }
  if (rate == Rate::Bytes) state.SetBytesProcessed(state.iterations() * amount);
  else state.SetItemsProcessed(state.iterations() * amount);
}

// An object of about `bytes` bytes of JSON: records with strings, numbers, bools and nulls.
Value document(int64_t bytes) {
  std::vector<Value> records;
  int64_t size = 0;
  // Size is an estimate of 80 bytes per record, not the encoded length: for 64 KiB (65,536 bytes)
  // the loop makes 820 records and stops at 65,600.
  for (int64_t i = 0; size < bytes; ++i) {
    records.push_back(Value::ObjectVal({{"id", Value::NumberIntVal(i)},
                                        {"name", Value::StringVal("record <" + std::to_string(i) + "> é")},
                                        {"ratio", Value::NumberFloatVal(static_cast<double>(i) / 7)},
                                        {"tags", Value::TupleVal({Value::True(), Value::Null(Type::String())})}}));
    size += 80;
  }
  return Value::TupleVal(std::move(records));
}

void BM_JsonEncode(benchmark::State& state) {
  EvalContext ctx = baseContext();
  // range(0) is both the target size of the document and the bytes reported per call.
  ctx.SetVariable("doc", document(state.range(0)));
  evalLoop(state, "jsonencode(doc)", ctx, state.range(0));
}
BENCHMARK(BM_JsonEncode)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_JsonDecode(benchmark::State& state) {
  EvalContext ctx = baseContext();
  ctx.SetVariable("doc", document(state.range(0)));
  // Encoded once, untimed, to get a JSON text; each timed call decodes two texts of that length,
  // so twice it is reported.
  EvalResult text = Evaluate(*syntax::ParseExpression("jsonencode(doc)", "b.hcl").expr, &ctx);
  // Two texts in turn, so that no call reuses the previous call's document.
  ctx.SetVariable("a", text.value);
  // A trailing space is still valid JSON but makes b a different string from a.
  ctx.SetVariable("b", Value::StringVal(std::string(text.value.AsString()) + " "));
  evalLoop(state, "[jsondecode(a), jsondecode(b)]", ctx, 2 * static_cast<int64_t>(text.value.AsString().size()));
}
BENCHMARK(BM_JsonDecode)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_RegexAll(benchmark::State& state) {
  EvalContext ctx = baseContext();
  std::string text;
  while (static_cast<int64_t>(text.size()) < state.range(0)) text += "key" + std::to_string(text.size()) + "=value; ";
  // text is built from pieces "keyN=value; ", where N is the length so far (key0, then key12, and
  // so on), until it holds at least range(0) bytes.
  ctx.SetVariable("text", Value::StringVal(text));
  // After the C++ and HCL escapes the pattern is (\w+)=(\w+), so each piece of text gives one
  // match with two groups.
  evalLoop(state, "regexall(\"(\\\\w+)=(\\\\w+)\", text)", ctx, static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexAll)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_FormatList(benchmark::State& state) {
  EvalContext ctx = baseContext();
  std::vector<Value> names, ports;
  for (int64_t i = 0; i < state.range(0); ++i) {
    names.push_back(Value::StringVal("host-" + std::to_string(i)));
    ports.push_back(Value::NumberIntVal(8000 + i));
  }
  ctx.SetVariable("names", Value::ListVal(std::move(names)));
  ctx.SetVariable("ports", Value::ListVal(std::move(ports)));
  // The scalar 99.5 is used with every element of the two lists, and %% prints a literal percent
  // sign; one item is one formatted element.
  evalLoop(state, "formatlist(\"%s:%d (%5.1f%%)\", names, ports, 99.5)", ctx, state.range(0), Rate::Items);
}
BENCHMARK(BM_FormatList)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_MergeMaps(benchmark::State& state) {
  EvalContext ctx = baseContext();
  std::vector<Value> maps;
  for (int64_t i = 0; i < state.range(0); ++i) {
    // Besides its unique key, every map sets "shared", so all the maps overlap on that one key.
    maps.push_back(Value::MapVal({{"k" + std::to_string(i), Value::StringVal("v")},
                                  {"shared", Value::StringVal(std::to_string(i))}}));
  }
  // A tuple, so merge(maps...) spreads it into range(0) separate arguments.
  ctx.SetVariable("maps", Value::TupleVal(std::move(maps)));
  evalLoop(state, "merge(maps...)", ctx, state.range(0), Rate::Items);
}
BENCHMARK(BM_MergeMaps)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_Distinct(benchmark::State& state) {
  EvalContext ctx = baseContext();
  std::vector<Value> xs;
  // Taking i modulo half the size makes each string occur twice: 2,500 gives item0 to item1249,
  // half the list being duplicates.
  for (int64_t i = 0; i < state.range(0); ++i) xs.push_back(Value::StringVal("item" + std::to_string(i % (state.range(0) / 2))));
  ctx.SetVariable("xs", Value::ListVal(std::move(xs)));
  evalLoop(state, "distinct(xs)", ctx, state.range(0), Rate::Items);
}
BENCHMARK(BM_Distinct)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
