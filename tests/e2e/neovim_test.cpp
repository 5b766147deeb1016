// A real editor against the built server: headless Neovim with its built-in client opens a
// unit file, renames a local from a line holding an emoji, applies the edit and writes the
// buffer out; and shows the diagnostics of a broken call and the value of a local on hover.
// Skipped when `nvim` is not installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(fs::path(dir) / program, ec)) return true;
  }
  return false;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs in Neovim: attach the server to the buffer, rename the local under the cursor with the
// client's own position encoding, apply the answer as Neovim does, and write what the buffer
// holds then (or why it could not) to the result file. Quits whatever happens.
constexpr const char* kScript = R"lua(
local server, file, result = os.getenv('CW_NVIM_SERVER'), os.getenv('CW_NVIM_FILE'), os.getenv('CW_NVIM_RESULT')
local function finish(text)
  local f = io.open(result, 'w')
  f:write(text)
  f:close()
  vim.cmd('qa!')
end
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local bufnr = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'copperwick-ls', cmd = { server }, root_dir = vim.fn.fnamemodify(file, ':h') })
  assert(id, 'server did not start')
  vim.lsp.buf_attach_client(bufnr, id)
  assert(vim.wait(20000, function()
    local c = vim.lsp.get_client_by_id(id)
    return c ~= nil and c.initialized
  end, 20), 'server did not initialize')
  local client = vim.lsp.get_client_by_id(id)
  -- The cursor on the name after the emoji, in the last line.
  local last = vim.api.nvim_buf_line_count(bufnr)
  local line = vim.api.nvim_buf_get_lines(bufnr, last - 1, last, false)[1]
  vim.api.nvim_win_set_cursor(0, { last, line:find('stage', 1, true) - 1 })
  local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
  params.newName = 'env'
  local answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/rename', params, 20000)
  local applied = false
  for _, answer in pairs(answers or {}) do
    if answer.result then
      vim.lsp.util.apply_workspace_edit(answer.result, client.offset_encoding)
      applied = true
    end
  end
  assert(applied, 'no rename edit came back')
  local text = table.concat(vim.api.nvim_buf_get_lines(bufnr, 0, -1, false), '\n') .. '\n'
  finish('encoding=' .. client.offset_encoding .. '\n' .. text)
end)
if not ok then finish('error: ' .. tostring(err)) end
)lua";

// Runs `script` in headless Neovim on `unit` with the built server, and returns what the
// script wrote to its result file.
std::string runNeovim(const fs::path& dir, const fs::path& unit, const char* script) {
  std::ofstream(dir / "script.lua") << script;
  // Neovim keeps its state and logs under these; the user's own setup stays out.
  const std::string env = "env XDG_CONFIG_HOME=" + (dir / "config").string() +
                          " XDG_DATA_HOME=" + (dir / "data").string() +
                          " XDG_STATE_HOME=" + (dir / "state").string() +
                          " XDG_CACHE_HOME=" + (dir / "cache").string() +
                          " CW_NVIM_SERVER=" CW_SERVER_BINARY " CW_NVIM_FILE=" + unit.string() +
                          " CW_NVIM_RESULT=" + (dir / "result").string();
  const std::string command = env + " timeout 120 nvim --headless --clean -n -i NONE -c 'luafile " +
                              (dir / "script.lua").string() + "' </dev/null >" +
                              (dir / "nvim.out").string() + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << readFile(dir / "nvim.out");
  return readFile(dir / "result");
}

// Runs in Neovim: attach the server, wait for the diagnostics of the broken call to reach
// the buffer, then hover over the local on the last line; writes both to the result file.
constexpr const char* kDiagnosticsAndHoverScript = R"lua(
local server, file, result = os.getenv('CW_NVIM_SERVER'), os.getenv('CW_NVIM_FILE'), os.getenv('CW_NVIM_RESULT')
local function finish(text)
  local f = io.open(result, 'w')
  f:write(text)
  f:close()
  vim.cmd('qa!')
end
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local bufnr = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'copperwick-ls', cmd = { server }, root_dir = vim.fn.fnamemodify(file, ':h') })
  assert(id, 'server did not start')
  vim.lsp.buf_attach_client(bufnr, id)
  assert(vim.wait(20000, function() return #vim.diagnostic.get(bufnr) > 0 end, 20), 'no diagnostics arrived')
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(out, string.format('%d:%d %s %s', d.lnum, d.col, d.source, d.message))
  end
  local client = vim.lsp.get_client_by_id(id)
  local last = vim.api.nvim_buf_line_count(bufnr)
  local line = vim.api.nvim_buf_get_lines(bufnr, last - 1, last, false)[1]
  vim.api.nvim_win_set_cursor(0, { last, line:find('env', 1, true) - 1 })
  local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
  local answers = vim.lsp.buf_request_sync(bufnr, 'textDocument/hover', params, 20000)
  for _, answer in pairs(answers or {}) do
    if answer.result then table.insert(out, answer.result.contents.value) end
  end
  finish(table.concat(out, '\n'))
end)
if not ok then finish('error: ' .. tostring(err)) end
)lua";

TEST(Neovim, RenameOnANonAsciiLineEditsTheBufferRight) {
  if (!onPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
  const fs::path dir = fs::temp_directory_path() / ("cw_nvim_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "unit");
  const fs::path unit = dir / "unit" / "copperwick.hcl";
  const std::string text =
      "locals {\n"
      "  stage = \"prod\"\n"
      "}\n"
      "a = \"héllo ${local.stage}\"\n"
      "b = \"日本 ${local.stage}\"\n"
      "c = \"😀 ${local.stage}\"\n";
  std::ofstream(unit, std::ios::binary) << text;
  const std::string result = runNeovim(dir, unit, kScript);

  std::string want = text;
  for (size_t at = want.find("stage"); at != std::string::npos; at = want.find("stage", at))
    want.replace(at, 5, "env");
  // Neovim announces no position encoding, so both sides count UTF-16 units.
  EXPECT_EQ(result, "encoding=utf-16\n" + want);
  fs::remove_all(dir);
}

TEST(Neovim, BrokenCallIsShownInTheBufferAndHoverShowsTheValue) {
  if (!onPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
  const fs::path dir = fs::temp_directory_path() / ("cw_nvim_diag_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "unit");
  const fs::path unit = dir / "unit" / "copperwick.hcl";
  std::ofstream(unit, std::ios::binary) << "locals {\n"
                                           "  env  = lower(\"PROD\")\n"
                                           "  size = nope(1)\n"
                                           "}\n"
                                           "inputs = { stage = local.env }\n";
  const std::string call = "2:9 HCL Call to unknown function: There is no function named \"nope\". Did you mean \"one\"?";
  // Shown once, although the locals are evaluated twice.
  EXPECT_EQ(runNeovim(dir, unit, kDiagnosticsAndHoverScript), call + "\n```hcl\nenv = \"prod\"\n```");
  fs::remove_all(dir);
}

}  // namespace
