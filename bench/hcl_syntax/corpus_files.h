// Loading source files into memory for the syntax benchmarks.
#pragma once

#include <string>
#include <vector>

namespace cw::bench {

struct SourceFile {
  std::string path;
  std::string text;
};

// Reads every file listed in `dir`/MANIFEST.tsv (first column, header
// skipped). Returns an empty list when the manifest is missing.
std::vector<SourceFile> LoadCorpus(const std::string& dir);

// Reads the given files; unreadable ones are skipped and named in `missing`.
std::vector<SourceFile> LoadFiles(const std::vector<std::string>& paths, std::vector<std::string>& missing);

}  // namespace cw::bench
