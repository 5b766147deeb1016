// Cost of fileset over trees of growing size (files per second shows whether it stays linear) and of a file hash.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace {

namespace fs = std::filesystem;
using namespace cw::hcl;

// Directories made for the benchmarks, removed at exit.
fs::path scratchDirectory(std::string_view name) {
  // made is declared before cleanup, so it is still alive when Cleanup's destructor runs at exit;
  // the error_code overload keeps a failed removal from throwing.
  static std::vector<fs::path> made;
  static struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      for (const fs::path& p : made) fs::remove_all(p, ec);
    }
  } cleanup;
  std::random_device random;
  // A random number in the name keeps directories apart between runs and between calls with the
  // same name.
  fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(random()));
  fs::create_directories(dir);
  made.push_back(dir);
  return dir;
}

// A tree of `files` files, 100 to a directory, the directories 10 to a
// parent; half the files end in .txt, half in .md. Made once per size.
const fs::path& tree(int64_t files) {
  // Cached by file count, so later runs of one size reuse its tree and each size has its own root.
  static std::map<int64_t, fs::path> made;
  auto it = made.find(files);
  if (it != made.end()) return it->second;
  fs::path root = scratchDirectory("cw-bench-files");
  for (int64_t i = 0; i < files; ++i) {
    // File 2,345 goes to d2/e3/f2345.md: i/1000 picks the top directory and the hundreds digit the
    // one below it.
    fs::path dir = root / ("d" + std::to_string(i / 1000)) / ("e" + std::to_string(i / 100 % 10));
    // Files are written in order, so each directory exists before its first file.
    if (i % 100 == 0) fs::create_directories(dir);
    // The temporary stream writes the file's index as its content and closes at the end of the
    // statement.
    std::ofstream(dir / ("f" + std::to_string(i) + (i % 2 == 0 ? ".txt" : ".md"))) << i;
  }
  return made.emplace(files, root).first->second;
}

void evalFiles(benchmark::State& state, const std::string& src, const fs::path& base, int64_t items) {
  EvalContext ctx;
  for (auto& [name, f] : cw::hclfuncs::TerraformFunctions({base.string()})) ctx.SetFunction(name, f);
  syntax::ParsedExpr parsed = syntax::ParseExpression(src, "bench.hcl");
  for (auto _ : state) {
    EvalResult r = Evaluate(*parsed.expr, &ctx);
    if (r.diags.HasErrors()) {
      state.SkipWithError(r.diags.begin()->detail.c_str());
      return;
    }
    benchmark::DoNotOptimize(r.value);
  }
  // Items come from the caller, not from the result, so the rate follows tree size rather than
  // matches.
  state.SetItemsProcessed(state.iterations() * items);
}

void BM_FilesetAll(benchmark::State& state) {
  evalFiles(state, R"(length(fileset(".", "**")))", tree(state.range(0)), state.range(0));
}
BENCHMARK(BM_FilesetAll)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FilesetSuffix(benchmark::State& state) {
  // Only the .txt half matches, but the whole tree's file count is reported, giving files walked
  // per second.
  evalFiles(state, R"(length(fileset(".", "**/*.txt")))", tree(state.range(0)), state.range(0));
}
BENCHMARK(BM_FilesetSuffix)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FilesetOneDirectory(benchmark::State& state) {
  // d0/e0 holds files 0 to 99, and the brace pattern matches both suffixes, so all 100 count.
  evalFiles(state, R"(length(fileset("d0/e0", "*.{txt,md}")))", tree(state.range(0)), 100);
}
BENCHMARK(BM_FilesetOneDirectory)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FileSha256(benchmark::State& state) {
  // One 1 MiB file of 'x' bytes, written once; a byte rate is set beside the one item per call.
  static const fs::path dir = [] {
    fs::path d = scratchDirectory("cw-bench-hash");
    std::ofstream(d / "big.bin", std::ios::binary) << std::string(size_t{1} << 20, 'x');
    return d;
  }();
  evalFiles(state, R"(filesha256("big.bin"))", dir, 1);
  state.SetBytesProcessed(state.iterations() * (int64_t{1} << 20));
}
BENCHMARK(BM_FileSha256)->Unit(benchmark::kMicrosecond);

}  // namespace
