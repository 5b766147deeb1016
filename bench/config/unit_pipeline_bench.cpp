// The unit pipeline on every edit: ParseConfigString of a realistic unit (an include, three dependencies, 50 locals, about 200 lines) and of a 5,000-line unit, with the language server's parsing context.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/unit_pipeline.h"

namespace {

using namespace cw;

cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

// A unit directory under a root holding the included file and three sibling units.
std::string unitTree() {
  static const std::string dir = [] {
    auto root = std::filesystem::temp_directory_path() / "cw-unit-pipeline-bench";
    std::filesystem::create_directories(root / "live" / "app");
    for (const char* dep : {"vpc", "db", "cache"}) std::filesystem::create_directories(root / "live" / dep);
    std::ofstream(root / "live" / "root.hcl") << "locals {\n  org = \"acme\"\n}\n"
                                                 "remote_state {\n  backend = \"s3\"\n  config = {\n"
                                                 "    bucket = \"state\"\n  }\n}\n";
    return (root / "live" / "app").string();
  }();
  return dir;
}

// About 200 lines: an include, three dependencies, 50 locals (chains,
// functions, for expressions), terraform hooks, inputs.
std::string realisticUnit() {
  std::string t = "include \"root\" {\n  path = find_in_parent_folders(\"root.hcl\")\n}\n\n";
  for (const char* dep : {"vpc", "db", "cache"}) {
    t += std::string("dependency \"") + dep + "\" {\n  config_path = \"../" + dep + "\"\n" +
         "  mock_outputs = {\n    id = \"mock-" + dep + "\"\n    arn = \"arn:aws:x:::" + dep + "\"\n  }\n" +
         "  mock_outputs_allowed_terraform_commands = [\"validate\", \"plan\"]\n}\n\n";
  }
  t += "locals {\n";
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0: t += "  name_" + n + " = \"service-" + n + "\"\n"; break;
      case 1: t += "  upper_" + n + " = upper(local.name_" + std::to_string(i - 1) + ")\n"; break;
      case 2: t += "  tags_" + n + " = merge({ team = \"core\" }, { id = \"" + n + "\" })\n"; break;
      case 3: t += "  list_" + n + " = [for s in [\"a\", \"b\", \"c\"] : \"${s}-" + n + "\"]\n"; break;
      default: t += "  joined_" + n + " = join(\",\", local.list_" + std::to_string(i - 1) + ")\n"; break;
    }
  }
  t += "}\n\nterraform {\n  source = \"git::https://example.com/modules.git//app?ref=v1.2.3\"\n\n";
  for (const char* hook : {"fmt", "lint", "notify"}) {
    t += std::string("  before_hook \"") + hook + "\" {\n    commands = [\"plan\", \"apply\"]\n" +
         "    execute  = [\"echo\", \"" + hook + "\"]\n  }\n\n";
  }
  t += "  extra_arguments \"vars\" {\n    commands = [\"plan\", \"apply\"]\n"
       "    arguments = [\"-lock-timeout=20m\"]\n  }\n}\n\ninputs = {\n";
  for (int i = 0; i < 90; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: t += "  name_" + n + " = local.name_" + std::to_string(i / 5 * 5 % 50) + "\n"; break;
      case 1: t += "  vpc_" + n + " = dependency.vpc.outputs.id\n"; break;
      case 2: t += "  count_" + n + " = " + n + " * 2\n"; break;
      default: t += "  flag_" + n + " = " + (i % 8 == 3 ? "true" : "false") + "\n"; break;
    }
  }
  return t + "}\n";
}

// Lots of inputs and locals, 5,000 lines in all.
std::string largeUnit() {
  std::string t = "locals {\n";
  for (int i = 0; i < 1500; ++i) t += "  l" + std::to_string(i) + " = \"value-" + std::to_string(i) + "\"\n";
  t += "}\n\ninputs = {\n";
  for (int i = 0; i < 3490; ++i) {
    t += "  k" + std::to_string(i) + " = " +
         (i % 2 ? "local.l" + std::to_string(i % 1500) : "format(\"%s-%d\", \"x\", " + std::to_string(i) + ")") + "\n";
  }
  return t + "}\n";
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
