// Running headless Neovim with the built server on one file: a Lua script drives the
// editor and writes what it saw to a result file, which the test reads back.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cw::e2e::nvim {

namespace fs = std::filesystem;

// Whether `program` is an executable file in one of PATH's directories.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / program, ec)) return true;
  }
  return false;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `script` in headless Neovim with CW_NVIM_SERVER (the server binary), CW_NVIM_FILE
// (`file`) and CW_NVIM_RESULT set, plus the "NAME=value ..." words of `extraEnv`; Neovim's own
// state stays under `dir`. Returns what the script wrote to its result file; a Neovim that
// fails or runs past two minutes fails the test.
inline std::string RunNeovim(const fs::path& dir, const fs::path& file, const char* script,
                             const std::string& serverBinary, const std::string& extraEnv = "") {
  std::ofstream(dir / "script.lua") << script;
  // Neovim keeps its state and logs under these; the user's own setup stays out.
  const std::string env = "env XDG_CONFIG_HOME=" + (dir / "config").string() +
                          " XDG_DATA_HOME=" + (dir / "data").string() +
                          " XDG_STATE_HOME=" + (dir / "state").string() +
                          " XDG_CACHE_HOME=" + (dir / "cache").string() + " CW_NVIM_SERVER=" + serverBinary +
                          " CW_NVIM_FILE=" + file.string() + " CW_NVIM_RESULT=" + (dir / "result").string() +
                          " " + extraEnv;
  const std::string command = env + " timeout 120 nvim --headless --clean -n -i NONE -c 'luafile " +
                              (dir / "script.lua").string() + "' </dev/null >" + (dir / "nvim.out").string() +
                              " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << ReadFile(dir / "nvim.out");
  return ReadFile(dir / "result");
}

}  // namespace cw::e2e::nvim
