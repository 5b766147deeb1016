// Micro-benchmarks of the value system: building and walking big collections, conversion, number text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hcl/value/convert.h"
#include "hcl/value/json.h"
#include "hcl/value/operations.h"
#include "hcl/value/value.h"

namespace {

using cw::hcl::Number;
using cw::hcl::Type;
using cw::hcl::Value;
using cw::hcl::ValueEntry;

// A list of 100k numbers built element by element, then summed by iteration.
void BM_ListOfNumbersBuildAndIterate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<Value> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items.push_back(Value::NumberIntVal(i));
    const Value list = Value::ListVal(std::move(items));
    Value sum = Value::NumberIntVal(0);
    for (const Value& e : list.Elements()) sum = *cw::hcl::Add(sum, e);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListOfNumbersBuildAndIterate)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with 512-bit fractions, which take the heap path.
void BM_ListOfFractionsBuildAndIterate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Number third = *Number::FromInt64(1, Number::kDefaultPrecision).Divide(Number::FromInt64(3, Number::kDefaultPrecision));
  for (auto _ : state) {
    std::vector<Value> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items.push_back(Value::NumberVal(*third.Add(Number::FromInt64(i))));
    const Value list = Value::ListVal(std::move(items));
    Value sum = Value::NumberIntVal(0);
    for (const Value& e : list.Elements()) sum = *cw::hcl::Add(sum, e);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListOfFractionsBuildAndIterate)->Arg(100000)->Unit(benchmark::kMillisecond);

// An object of 10k and 100k attributes: build, then look every attribute up by name.
void BM_ObjectOfAttributesBuildAndLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("attr_" + std::to_string(i));
  for (auto _ : state) {
    std::vector<ValueEntry> attrs;
    attrs.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) attrs.emplace_back(names[static_cast<size_t>(i)], Value::StringValNormalized(names[static_cast<size_t>(i)]));
    const Value obj = Value::ObjectVal(std::move(attrs));
    size_t total = 0;
    for (const auto& name : names) total += obj.Find(name)->AsString().size();
    for (const auto& [k, v] : obj.Entries()) total += k.size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectOfAttributesBuildAndLookup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Building alone, from 10k and 100k names in scrambled order with every tenth name
// given twice (the later value wins), as an object and as a map.
std::vector<ValueEntry> scrambledEntries(int n) {
  std::vector<ValueEntry> entries;
  entries.reserve(static_cast<size_t>(n + n / 10));
  for (int i = 0; i < n; ++i) {
    const int k = static_cast<int>((static_cast<long long>(i) * 7919) % n);
    entries.emplace_back("key_" + std::to_string(k), Value::NumberIntVal(i));
    if (k % 10 == 0) entries.emplace_back("key_" + std::to_string(k), Value::NumberIntVal(-i));
  }
  return entries;
}

void BM_ObjectValBuild(benchmark::State& state) {
  const std::vector<ValueEntry> entries = scrambledEntries(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const Value obj = Value::ObjectVal(entries);
    benchmark::DoNotOptimize(obj);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectValBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MapValBuild(benchmark::State& state) {
  const std::vector<ValueEntry> entries = scrambledEntries(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const Value map = Value::MapVal(entries);
    benchmark::DoNotOptimize(map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapValBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 10k-element tuple of numbers converted to list(string).
void BM_TupleToListOfStrings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Value> items;
  for (int i = 0; i < n; ++i) items.push_back(Value::NumberIntVal(i * 7));
  const Value tuple = Value::TupleVal(std::move(items));
  const Type want = Type::List(Type::String());
  for (auto _ : state) {
    auto list = cw::hcl::Convert(tuple, want);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TupleToListOfStrings)->Arg(10000)->Unit(benchmark::kMillisecond);

// Copying a big value is a reference-count increment, whatever its size.
void BM_CopyLargeList(benchmark::State& state) {
  std::vector<Value> items;
  for (int i = 0; i < 100000; ++i) items.push_back(Value::NumberIntVal(i));
  const Value list = Value::ListVal(std::move(items));
  for (auto _ : state) {
    Value copy = list;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyLargeList);

// Shortest decimal text of a 512-bit fraction (the costliest number print).
void BM_NumberToStringFraction(benchmark::State& state) {
  const Number third = *Number::FromInt64(1, Number::kDefaultPrecision).Divide(Number::FromInt64(3, Number::kDefaultPrecision));
  for (auto _ : state) benchmark::DoNotOptimize(third.ToString());
}
BENCHMARK(BM_NumberToStringFraction);

// JSON marshal of the 10k-element list of strings.
void BM_MarshalListOfStrings(benchmark::State& state) {
  std::vector<Value> items;
  for (int i = 0; i < 10000; ++i) items.push_back(Value::StringValNormalized("item-" + std::to_string(i)));
  const Value list = Value::ListVal(std::move(items));
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::MarshalJSON(list));
}
BENCHMARK(BM_MarshalListOfStrings)->Unit(benchmark::kMillisecond);

// Values made of copies of themselves: `depth` levels of [x, x] expand to
// 2^depth leaves. Equality, conversion and deep unmarking should cost the
// number of distinct payloads (linear in depth), not the expansion.
Value selfDoubled(int depth, Value leaf) {
  for (int i = 0; i < depth; ++i) leaf = Value::ListVal({leaf, leaf});
  return leaf;
}

void BM_SharedElementsEquality(benchmark::State& state) {
  const Value x = selfDoubled(static_cast<int>(state.range(0)), Value::ListVal({Value::NumberIntVal(1)}));
  const Value wrapped = Value::ListVal({x});
  for (auto _ : state) {
    benchmark::DoNotOptimize(cw::hcl::Equals(x, x));
    benchmark::DoNotOptimize(cw::hcl::Equals(x, wrapped));
  }
}
BENCHMARK(BM_SharedElementsEquality)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_SharedElementsConvertAndUnmark(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const Value x = selfDoubled(depth, Value::ListVal({Value::NumberIntVal(1).WithMarks(cw::hcl::Marks::Sensitive())}));
  Type want = Type::List(Type::String());
  for (int i = 0; i < depth; ++i) want = Type::List(want);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cw::hcl::Convert(x, want));
    benchmark::DoNotOptimize(x.UnmarkedDeep());
  }
}
BENCHMARK(BM_SharedElementsConvertAndUnmark)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
