// A real editor against the built server: headless Neovim with its built-in client opens a
// unit file, renames a local from a line holding an emoji, applies the edit and writes the
// buffer out; shows the diagnostics of a broken call and the value of a local on hover; and
// jumps from an include to the included file and from a dependency to its unit.
// Skipped when `nvim` is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "neovim_harness.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;
using nvim::OnPath;

// Runs `script` in headless Neovim on `unit` with the built server, and returns what the
// script wrote to its result file.
std::string runNeovim(const fs::path& dir, const fs::path& unit, const char* script,
                      const std::string& extraEnv = "") {
  return nvim::RunNeovim(dir, unit, script, CW_SERVER_BINARY, extraEnv);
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

// Runs in Neovim: for each search text in CW_NVIM_TARGETS (separated by '|'), go back to the
// unit, put the cursor on it, ask for the definition and jump as Neovim's own `gd` does; write
// the file and cursor each jump landed on.
constexpr const char* kJumpScript = R"lua(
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
  local out = {}
  for target in string.gmatch(os.getenv('CW_NVIM_TARGETS'), '[^|]+') do
    vim.api.nvim_set_current_buf(unit)
    local row = vim.fn.search(target, 'w')
    assert(row > 0, 'not in the unit: ' .. target)
    local col = vim.api.nvim_buf_get_lines(unit, row - 1, row, false)[1]:find(target, 1, true)
    vim.api.nvim_win_set_cursor(0, { row, col })
    local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
    local answers = vim.lsp.buf_request_sync(unit, 'textDocument/definition', params, 20000)
    for _, answer in pairs(answers or {}) do
      if answer.result then vim.lsp.util.jump_to_location(answer.result, client.offset_encoding) end
    end
    local cursor = vim.api.nvim_win_get_cursor(0)
    table.insert(out, string.format('%s %d:%d', vim.api.nvim_buf_get_name(0), cursor[1], cursor[2]))
  end
  finish(table.concat(out, '\n'))
end)
if not ok then finish('error: ' .. tostring(err)) end
)lua";

TEST(Neovim, RenameOnANonAsciiLineEditsTheBufferRight) {
  if (!OnPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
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
  if (!OnPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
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

TEST(Neovim, JumpsFromAnIncludeToTheRootAndFromADependencyToItsUnit) {
  if (!OnPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
  const fs::path dir = fs::temp_directory_path() / ("cw_nvim_jump_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "live" / "app");
  fs::create_directories(dir / "live" / "vpc");
  std::ofstream(dir / "live" / "root.hcl") << "locals {\n  region = \"eu-west-1\"\n}\n";
  std::ofstream(dir / "live" / "vpc" / "copperwick.hcl") << "inputs = {\n  cidr = \"10.0.0.0/16\"\n}\n";
  const fs::path unit = dir / "live" / "app" / "copperwick.hcl";
  std::ofstream(unit) << "include \"root\" {\n"
                         "  path = find_in_parent_folders(\"root.hcl\")\n"
                         "}\n"
                         "dependency \"vpc\" {\n"
                         "  config_path = \"../vpc\"\n"
                         "}\n";
  const std::string result =
      runNeovim(dir, unit, kJumpScript, "CW_NVIM_TARGETS='find_in_parent_folders|../vpc'");
  EXPECT_EQ(result, (dir / "live" / "root.hcl").string() + " 1:0\n" +
                        (dir / "live" / "vpc" / "copperwick.hcl").string() + " 1:0");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cw::e2e
