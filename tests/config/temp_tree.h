// A temporary directory tree for configuration tests, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace cw::config::testing {

class TempTree {
 public:
  explicit TempTree(const std::string& name) {
    // Test processes run in parallel (and in several build trees), so the
    // name carries a random part.
    root_ = std::filesystem::temp_directory_path() / ("cw-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // Resolve symbolic links (a temporary directory may be one), so that
    // paths compare as the library computes them.
    root_ = std::filesystem::canonical(root_);
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string Path(const std::string& rel = "") const { return rel.empty() ? root_.string() : (root_ / rel).string(); }
  // Writes `text` at `rel` (directories created) and returns the full path.
  std::string Write(const std::string& rel, const std::string& text = "") const {
    std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  void Mkdir(const std::string& rel) const { std::filesystem::create_directories(root_ / rel); }

  // The same in the spelling of the evaluation-context tests.
  std::string path(const std::string& rel = "") const { return Path(rel); }
  std::string write(const std::string& rel, const std::string& text = "") const { return Write(rel, text); }
  void mkdir(const std::string& rel) const { Mkdir(rel); }

 private:
  std::filesystem::path root_;
};

}  // namespace cw::config::testing
