// A real editor against the built server: headless Neovim with its built-in client opens a
// unit file, renames a local from a line holding an emoji, applies the edit and writes the
// buffer out; shows the diagnostics of a broken call and the value of a local on hover; and
// jumps from an include to the included file and from a dependency to its unit.
// Skipped when `nvim` is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "neovim_harness.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;
// Runs `body` in headless Neovim on `unit` with the built server, and returns what the
// script wrote to its result file.
std::string runNeovim(const fs::path& dir, const fs::path& unit, const char* body,
                      const std::string& extraEnv = "") {
  return nvim::RunNeovim(dir, unit, body, CW_SERVER_BINARY, extraEnv);
}

// Runs in Neovim: rename the local under the cursor with the client's own position encoding,
// apply the answer as Neovim does, and write what the buffer holds then to the result file.
constexpr const char* kRenameBody = R"lua(
  -- The cursor on the name after the emoji, in the last line.
  local last = vim.api.nvim_buf_line_count(unit)
  local line = vim.api.nvim_buf_get_lines(unit, last - 1, last, false)[1]
  vim.api.nvim_win_set_cursor(0, { last, line:find('stage', 1, true) - 1 })
  local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
  params.newName = 'env'
  local answers = vim.lsp.buf_request_sync(unit, 'textDocument/rename', params, 20000)
  local applied = false
  for _, answer in pairs(answers or {}) do
    if answer.result then
      vim.lsp.util.apply_workspace_edit(answer.result, client.offset_encoding)
      applied = true
    end
  end
  assert(applied, 'no rename edit came back')
  local text = table.concat(vim.api.nvim_buf_get_lines(unit, 0, -1, false), '\n') .. '\n'
  finish('encoding=' .. client.offset_encoding .. '\n' .. text)
)lua";

// Runs in Neovim: wait for the diagnostics of the broken call to reach the buffer, then hover
// over the local on the last line; writes both to the result file.
constexpr const char* kDiagnosticsAndHoverBody = R"lua(
  assert(vim.wait(20000, function() return #vim.diagnostic.get(unit) > 0 end, 20), 'no diagnostics arrived')
  local out = {}
  for _, d in ipairs(vim.diagnostic.get(unit)) do
    table.insert(out, string.format('%d:%d %s %s', d.lnum, d.col, d.source, d.message))
  end
  local last = vim.api.nvim_buf_line_count(unit)
  local line = vim.api.nvim_buf_get_lines(unit, last - 1, last, false)[1]
  vim.api.nvim_win_set_cursor(0, { last, line:find('env', 1, true) - 1 })
  local params = vim.lsp.util.make_position_params(0, client.offset_encoding)
  local answers = vim.lsp.buf_request_sync(unit, 'textDocument/hover', params, 20000)
  for _, answer in pairs(answers or {}) do
    if answer.result then table.insert(out, answer.result.contents.value) end
  end
  finish(table.concat(out, '\n'))
)lua";

// Runs in Neovim: for each search text in CW_NVIM_TARGETS (separated by '|'), go back to the
// unit, put the cursor on it, ask for the definition and jump as Neovim's own `gd` does; write
// the file and cursor each jump landed on.
constexpr const char* kJumpBody = R"lua(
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
)lua";

using Neovim = nvim::Session;

TEST_F(Neovim, RenameOnANonAsciiLineEditsTheBufferRight) {
  const std::string text =
      "locals {\n"
      "  stage = \"prod\"\n"
      "}\n"
      "a = \"héllo ${local.stage}\"\n"
      "b = \"日本 ${local.stage}\"\n"
      "c = \"😀 ${local.stage}\"\n";
  const fs::path unit = write("unit/copperwick.hcl", text);
  const std::string result = runNeovim(dir_, unit, kRenameBody);

  std::string want = text;
  for (size_t at = want.find("stage"); at != std::string::npos; at = want.find("stage", at))
    want.replace(at, 5, "env");
  // Neovim announces no position encoding, so both sides count UTF-16 units.
  EXPECT_EQ(result, "encoding=utf-16\n" + want);
}

TEST_F(Neovim, BrokenCallIsShownInTheBufferAndHoverShowsTheValue) {
  const fs::path unit = write("unit/copperwick.hcl",
                              "locals {\n"
                              "  env  = lower(\"PROD\")\n"
                              "  size = nope(1)\n"
                              "}\n"
                              "inputs = { stage = local.env }\n");
  const std::string call = "2:9 HCL Call to unknown function: There is no function named \"nope\". Did you mean \"one\"?";
  // Shown once, although the locals are evaluated twice.
  EXPECT_EQ(runNeovim(dir_, unit, kDiagnosticsAndHoverBody), call + "\n```hcl\nenv = \"prod\"\n```");
}

TEST_F(Neovim, JumpsFromAnIncludeToTheRootAndFromADependencyToItsUnit) {
  const fs::path root = write("live/root.hcl", "locals {\n  region = \"eu-west-1\"\n}\n");
  const fs::path vpc = write("live/vpc/copperwick.hcl", "inputs = {\n  cidr = \"10.0.0.0/16\"\n}\n");
  const fs::path unit = write("live/app/copperwick.hcl",
                              "include \"root\" {\n"
                              "  path = find_in_parent_folders(\"root.hcl\")\n"
                              "}\n"
                              "dependency \"vpc\" {\n"
                              "  config_path = \"../vpc\"\n"
                              "}\n");
  const std::string result = runNeovim(dir_, unit, kJumpBody, "CW_NVIM_TARGETS='find_in_parent_folders|../vpc'");
  EXPECT_EQ(result, root.string() + " 1:0\n" + vpc.string() + " 1:0");
}

}  // namespace
}  // namespace cw::e2e
