// Test helpers: temporary directories, age keys from age-keygen, and encrypted files from the generator script.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "sops/decrypt.h"

namespace cw::sops::testing {

using Json = nlohmann::ordered_json;

class TempDir {
 public:
  TempDir() {
    root_ = std::filesystem::temp_directory_path() /
            ("cw-sops-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempDir() { std::filesystem::remove_all(root_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& rel = "") const { return rel.empty() ? root_.string() : (root_ / rel).string(); }
  std::string Write(const std::string& rel, const std::string& text) const {
    std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path root_;
};

// Runs a shell command line and returns its standard output.
inline std::string RunCapture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh X25519 identity ("AGE-SECRET-KEY-1…") and its recipient ("age1…").
struct AgeKey {
  std::string identity;
  std::string recipient;
};

inline AgeKey NewAgeKey() {
  TempDir dir;
  const std::string file = dir.Path("key.txt");
  RunCapture("age-keygen -o '" + file + "' 2>/dev/null");
  AgeKey key;
  std::istringstream lines(ReadAll(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("# public key: ", 0) == 0) key.recipient = line.substr(14);
    if (line.rfind("AGE-SECRET-KEY-", 0) == 0) key.identity = line;
  }
  return key;
}

// The encrypted file the generator writes for `request` (see
// make_encrypted_file.py); empty when the generator failed.
inline std::string EncryptedFile(const Json& request) {
  TempDir dir;
  const std::string req = dir.Write("request.json", request.dump());
  return RunCapture("python3 '" CW_SOPS_GENERATOR "' < '" + req + "'");
}

// Options whose environment is exactly `env`: the tests never read or
// change the process environment.
inline DecryptOptions WithEnv(std::map<std::string, std::string> env) {
  DecryptOptions o;
  o.lookupEnv = [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  return o;
}

}  // namespace cw::sops::testing
