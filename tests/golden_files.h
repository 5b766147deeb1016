// Reading the oracle's golden files under tests/golden: whole files, lines, and "=== KEY" case files.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cw::golden {

// The folder that holds every golden file of the repository.
inline std::filesystem::path GoldenDir() { return std::filesystem::path(CW_SOURCE_DIR) / "tests" / "golden"; }

// The file's bytes as they are on disk; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text cut at every '\n'; the piece after the last one is kept even when
// empty, so "a\n" gives {"a", ""}. A '\r' stays part of its line.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '\n') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// One case of a .cases file: the name from its header and the body below it.
struct GoldenCase {
  std::string name;
  std::string body;
};

// A .cases file: "=== name" headers, each followed by its body's lines up to
// the next header. A body loses its trailing blank lines and ends with one
// line break. Lines before the first header are ignored.
inline std::vector<GoldenCase> ReadCases(const std::filesystem::path& p) {
  std::vector<GoldenCase> cases;
  std::vector<std::string> body;
  auto flush = [&] {
    if (cases.empty()) return;
    while (!body.empty() && body.back().find_first_not_of(" \t\r") == std::string::npos) body.pop_back();
    std::string text;
    for (size_t i = 0; i < body.size(); ++i) text += (i ? "\n" : "") + body[i];
    cases.back().body = text + "\n";
    body.clear();
  };
  for (const std::string& line : SplitLines(ReadFile(p))) {
    if (line.rfind("=== ", 0) == 0) {
      flush();
      cases.push_back({line.substr(4), ""});
    } else if (!cases.empty()) {
      body.push_back(line);
    }
  }
  flush();
  return cases;
}

// A .golden file of one-line outputs: "=== name" then that case's output
// line, taken with a final line break. A later duplicate name wins.
inline std::map<std::string, std::string> ReadOneLineOutputs(const std::filesystem::path& p) {
  std::map<std::string, std::string> out;
  std::vector<std::string> lines = SplitLines(ReadFile(p));
  for (size_t i = 0; i + 1 < lines.size(); i += 2) out[lines[i].substr(4)] = lines[i + 1] + "\n";
  return out;
}

}  // namespace cw::golden
