// Types and values made of copies of themselves, built twice apart: `levels`
// levels of {a = x, b = x} are small but expand to 2^levels leaves. Every
// operation here should cost the distinct parts (linear in levels).
#include <benchmark/benchmark.h>

#include <vector>

#include "hcl/value/convert.h"
#include "hcl/value/operations.h"
#include "hcl/value/plain.h"
#include "hcl/value/value.h"

namespace {

using cw::hcl::Type;
using cw::hcl::Value;

Type doubledType(Type leaf, int levels) {
  for (int i = 0; i < levels; ++i) leaf = Type::Object({{"a", leaf}, {"b", leaf}});
  return leaf;
}

Value doubledValue(Value leaf, int levels) {
  for (int i = 0; i < levels; ++i) leaf = Value::ObjectVal({{"a", leaf}, {"b", leaf}});
  return leaf;
}

int levelsOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Equality of two equal types built apart.
void BM_SharedTypeEquality(benchmark::State& state) {
  const Type x = doubledType(Type::Number(), levelsOf(state));
  const Type y = doubledType(Type::Number(), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(x == y);
}

// Whether a type of numbers converts to the same shape of strings.
void BM_SharedTypeConversionPlan(benchmark::State& state) {
  const Type x = doubledType(Type::Number(), levelsOf(state));
  const Type y = doubledType(Type::String(), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::CanConvert(x, y));
}

// The common type of a shape of numbers and the same shape of strings.
void BM_SharedTypeUnification(benchmark::State& state) {
  const Type both[2] = {doubledType(Type::Number(), levelsOf(state)), doubledType(Type::String(), levelsOf(state))};
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::UnifyUnsafe(both));
}

// A null of no type converted to a shared type with optional attributes.
void BM_SharedTypeNullConversion(benchmark::State& state) {
  Type want = Type::ObjectWithOptional({{"o", Type::Number()}}, {"o"});
  want = doubledType(want, levelsOf(state));
  const Value null = Value::Null(Type::Dynamic());
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::Convert(null, want));
}

// A set of two equal values built apart: ordering compares them.
void BM_SharedValueSetOrder(benchmark::State& state) {
  const Value x = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  const Value y = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(Value::SetVal({x, y}));
}

// Identity of two equal values built apart.
void BM_SharedValueRawEquals(benchmark::State& state) {
  const Value x = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  const Value y = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(x.RawEquals(y));
}

// Equality with an unknown of no type inside: only the shapes are compared.
void BM_SharedValueEqualityUnsettled(benchmark::State& state) {
  const Value x = doubledValue(Value::DynamicVal(), levelsOf(state));
  const Value y = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::Equals(x, y));
}

void BM_SharedValueHash(benchmark::State& state) {
  const Value x = doubledValue(Value::NumberIntVal(1), levelsOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(x.Hash());
}

// Every unknown at any depth replaced by a string.
void BM_SharedValueReplaceUnknowns(benchmark::State& state) {
  const Value x = doubledValue(Value::Unknown(Type::Number()), levelsOf(state));
  const Value empty = Value::StringVal("");
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::ReplaceUnknownsDeep(x, empty));
}

#define SHARED_BENCH(name) BENCHMARK(name)->DenseRange(8, 40, 8)->Unit(benchmark::kMicrosecond)
SHARED_BENCH(BM_SharedTypeEquality);
SHARED_BENCH(BM_SharedTypeConversionPlan);
SHARED_BENCH(BM_SharedTypeUnification);
SHARED_BENCH(BM_SharedTypeNullConversion);
SHARED_BENCH(BM_SharedValueSetOrder);
SHARED_BENCH(BM_SharedValueRawEquals);
SHARED_BENCH(BM_SharedValueEqualityUnsettled);
SHARED_BENCH(BM_SharedValueHash);
SHARED_BENCH(BM_SharedValueReplaceUnknowns);

}  // namespace
