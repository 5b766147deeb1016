// Building a unit file's evaluation context, as the pipeline does for locals, includes, dependencies and the full decode on every edit.
#include <benchmark/benchmark.h>

#include "config/eval_context.h"
#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace {

using namespace cw;

cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

// A context as the server builds one for a unit: a path, a folder limit,
// an environment of the usual size and 50 evaluated locals.
config::ParsingContextPtr unitContext() {
  auto ctx = config::NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = "/work/live/prod/app/copperwick.hcl";
  ctx->WorkingDir = "/work/live/prod/app";
  ctx->MaxFoldersToCheck = 100;
  for (int i = 0; i < 40; ++i) ctx->Env["VARIABLE_" + std::to_string(i)] = "/some/value/of/moderate/length";
  std::vector<hcl::ValueEntry> locals;
  for (int i = 0; i < 50; ++i) locals.emplace_back("local_" + std::to_string(i), hcl::Value::StringVal("v"));
  ctx->Locals = std::make_shared<const hcl::Value>(hcl::Value::ObjectVal(std::move(locals)));
  return ctx;
}

void BM_CreateEvalContext(benchmark::State& state) {
  auto ctx = unitContext();
  auto logger = quietLogger();
  for (auto _ : state) {
    auto [eval, err] = config::createCopperwickEvalContext({}, *ctx, logger, ctx->CopperwickConfigPath);
    benchmark::DoNotOptimize(eval);
  }
}
BENCHMARK(BM_CreateEvalContext);

// The same with one built-in call evaluated in it: what a locals pass that
// calls a built-in costs at least.
void BM_CreateEvalContextAndCall(benchmark::State& state) {
  auto ctx = unitContext();
  auto logger = quietLogger();
  auto parsed = hcl::syntax::ParseExpression("startswith(get_copperwick_dir(), \"/work\")", "bench.hcl");
  for (auto _ : state) {
    auto [eval, err] = config::createCopperwickEvalContext({}, *ctx, logger, ctx->CopperwickConfigPath);
    auto r = hcl::Evaluate(*parsed.expr, eval.get());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CreateEvalContextAndCall);

// The Terraform table alone, as it would cost without the per-directory cache.
void BM_TerraformTableUncached(benchmark::State& state) {
  for (auto _ : state) {
    auto table = hclfuncs::TerraformFunctions({"/work/live/prod/app"});
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_TerraformTableUncached);

}  // namespace
