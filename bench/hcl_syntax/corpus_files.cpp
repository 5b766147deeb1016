// Loading source files into memory for the syntax benchmarks.
#include "corpus_files.h"

#include <fstream>
#include <sstream>

namespace cw::bench {

namespace {
// The file is read in binary mode so its bytes, including line endings, are kept exactly. It
// returns false only when the file cannot be opened.
bool readAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}
}  // namespace

std::vector<SourceFile> LoadCorpus(const std::string& dir) {
  std::vector<SourceFile> files;
  std::ifstream manifest(dir + "/MANIFEST.tsv");
  std::string line;
  // The first manifest line is a header and is dropped. A missing or empty manifest gives an empty
  // list.
  if (!std::getline(manifest, line)) return files;
  while (std::getline(manifest, line)) {
    // The path is the text before the first tab, relative to dir; a line with no tab is used
    // whole. Files that cannot be read are left out without notice.
    std::string rel = line.substr(0, line.find('\t'));
    SourceFile f{dir + "/" + rel, {}};
    if (readAll(f.path, f.text)) files.push_back(std::move(f));
  }
  return files;
}

// Order follows paths, and unreadable paths are appended to missing without clearing it first.
std::vector<SourceFile> LoadFiles(const std::vector<std::string>& paths, std::vector<std::string>& missing) {
  std::vector<SourceFile> files;
  for (const auto& p : paths) {
    SourceFile f{p, {}};
    if (readAll(p, f.text)) {
      files.push_back(std::move(f));
    } else {
      missing.push_back(p);
    }
  }
  return files;
}

}  // namespace cw::bench
