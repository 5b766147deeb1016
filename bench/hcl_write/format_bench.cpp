// Formatter throughput: the whole corpus, and one 10,000-line document (an editor's worst keystroke).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hcl/write/format.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& corpus() {
  // Built once, on the first call, and shared by every later call; an empty vector means the
  // corpus directory was missing.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const char* env = std::getenv("CW_CORPUS");
    // CW_CORPUS, when set, replaces the default directory, which is found relative to
    // CW_SOURCE_DIR.
    fs::path dir = env ? fs::path(env) : fs::path(CW_SOURCE_DIR) / "../shared/corpus/hcl";
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      // Only regular files are read, none whose parent directory is named LICENSES, and the
      // manifest and readme are dropped next, so only documents reach the formatter.
      if (!e.is_regular_file() || e.path().parent_path().filename() == "LICENSES") continue;
      auto name = e.path().filename().string();
      if (name == "MANIFEST.tsv" || name == "README.md") continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::ostringstream s;
      s << f.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }();
  return files;
}

void BM_FormatCorpus(benchmark::State& state) {
  const auto& files = corpus();
  if (files.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  // Summed outside the timed loop; each iteration formats every file once, so this total times the
  // iteration count is what was formatted.
  int64_t bytes = 0;
  for (const auto& f : files) bytes += static_cast<int64_t>(f.size());
  for (auto _ : state) {
    for (const auto& f : files) benchmark::DoNotOptimize(cw::hcl::write::Format(f));
  }
  state.SetBytesProcessed(bytes * state.iterations());
}
BENCHMARK(BM_FormatCorpus)->Unit(benchmark::kMillisecond);

// A 10,000-line unformatted document of blocks, aligned attributes,
// nested objects, comments and a heredoc.
std::string tenThousandLines() {
  std::string s;
  int lines = 0;
  // Each pass writes 15 lines (header, 3 attributes, 4 for tags, 4 for the heredoc, the list, the
  // closing brace, a blank line), so the loop runs 667 times and stops at 10,005 lines, labels
  // web0 to web666.
  for (int i = 0; lines < 10000; ++i) {
    s += "resource \"aws_instance\" \"web" + std::to_string(i) + "\" {\n";
    s += "ami=\"ami-123\" # image\ninstance_type   =var.type\ncount = length(var.azs)-1\n";
    s += "tags={\nName=\"web-${count.index}\"\nEnv = local.env\n}\n";
    s += "user_data=<<EOT\n#!/bin/sh\necho ${var.x}\nEOT\n";
    s += "list = [for x in var.l: upper(x) if x != \"\"]\n}\n\n";
    lines += 15;
  }
  return s;
}

void BM_Format10kLines(benchmark::State& state) {
  // Static, so the text is generated once, before the first timed iteration.
  static const std::string doc = tenThousandLines();
  for (auto _ : state) benchmark::DoNotOptimize(cw::hcl::write::Format(doc));
  state.SetBytesProcessed(static_cast<int64_t>(doc.size()) * state.iterations());
}
BENCHMARK(BM_Format10kLines)->Unit(benchmark::kMillisecond);

}  // namespace
