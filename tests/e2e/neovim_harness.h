// Running headless Neovim with the built server on one file: a Lua script drives the
// editor and writes what it saw to a result file, which the test reads back.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

// What every script does first, inside a protected call: edit CW_NVIM_FILE as buffer `unit`,
// start the server as client `id`, attach it to `unit` and wait until `client` is initialised.
// `finish(text)` writes the result file and quits; an error is finished as "error: <why>", so
// Neovim always quits.
constexpr const char* kScriptPreamble = R"lua(
local server, file, result = os.getenv('CW_NVIM_SERVER'), os.getenv('CW_NVIM_FILE'), os.getenv('CW_NVIM_RESULT')
local function finish(text)
  local f = io.open(result, 'w')
  f:write(text)
  f:close()
  vim.cmd('qa!')
end
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local unit = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'copperwick-ls', cmd = { server }, root_dir = vim.fn.fnamemodify(file, ':h') })
  assert(id, 'server did not start')
  vim.lsp.buf_attach_client(unit, id)
  assert(vim.wait(20000, function()
    local c = vim.lsp.get_client_by_id(id)
    return c ~= nil and c.initialized
  end, 20), 'server did not initialize')
  local client = vim.lsp.get_client_by_id(id)
)lua";
constexpr const char* kScriptEnd = R"lua(
end)
if not ok then finish('error: ' .. tostring(err)) end
)lua";

// Runs the Lua `body` after the preamble above in headless Neovim, with CW_NVIM_SERVER (the
// server binary), CW_NVIM_FILE (`file`) and CW_NVIM_RESULT set, plus the "NAME=value ..."
// words of `extraEnv`; Neovim's own state stays under `dir`. Returns what the script wrote
// to its result file; a Neovim that fails or runs past two minutes fails the test.
inline std::string RunNeovim(const fs::path& dir, const fs::path& file, const char* body,
                             const std::string& serverBinary, const std::string& extraEnv = "") {
  std::ofstream(dir / "script.lua") << kScriptPreamble << body << kScriptEnd;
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

// A test with Neovim: skipped when `nvim` is not installed; `dir_` is a fresh directory named
// after the test, removed afterwards.
class Session : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
    dir_ = fs::temp_directory_path() /
           ("cw_nvim_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Writes `text` to `rel` under `dir_` (parents made as needed); returns its path.
  fs::path write(const std::string& rel, const std::string& text) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  fs::path dir_;
};

}  // namespace cw::e2e::nvim
