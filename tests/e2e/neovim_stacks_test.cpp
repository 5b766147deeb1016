// Headless Neovim with the built server on a stack file and the values file beside it: the
// stack's diagnostics reach its own window and none reach the values file's. Skipped when
// `nvim` is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "neovim_harness.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

// Runs in Neovim: a stack file and the values file of its directory side by side, both
// attached to the server; waits for the stack's diagnostics, then makes one request on the
// values buffer so that everything the server sent about it has arrived; writes the
// diagnostics of each buffer to the result file.
constexpr const char* kStackAndValuesScript = R"lua(
local server, file, result = os.getenv('CW_NVIM_SERVER'), os.getenv('CW_NVIM_FILE'), os.getenv('CW_NVIM_RESULT')
local function finish(text)
  local f = io.open(result, 'w')
  f:write(text)
  f:close()
  vim.cmd('qa!')
end
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local stack = vim.api.nvim_get_current_buf()
  vim.cmd('vsplit ' .. vim.fn.fnameescape(vim.fn.fnamemodify(file, ':h') .. '/copperwick.values.hcl'))
  local values = vim.api.nvim_get_current_buf()
  assert(stack ~= values, 'one buffer for two files')
  local id = vim.lsp.start_client({ name = 'copperwick-ls', cmd = { server }, root_dir = vim.fn.fnamemodify(file, ':h') })
  assert(id, 'server did not start')
  vim.lsp.buf_attach_client(stack, id)
  vim.lsp.buf_attach_client(values, id)
  assert(vim.wait(20000, function() return #vim.diagnostic.get(stack) > 0 end, 20), 'no diagnostics arrived')
  local client = vim.lsp.get_client_by_id(id)
  local params = { textDocument = { uri = vim.uri_from_bufnr(values) }, position = { line = 0, character = 0 } }
  local answers = vim.lsp.buf_request_sync(values, 'textDocument/hover', params, 20000)
  assert(answers and next(answers), 'no answer for the values buffer')
  local out = {}
  for name, buf in pairs({ stack = stack, values = values }) do
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      table.insert(out, string.format('%s %d:%d %s %s', name, d.lnum, d.col, d.source, d.message))
    end
  end
  table.sort(out)
  table.insert(out, 'values diagnostics: ' .. #vim.diagnostic.get(values))
  finish(table.concat(out, '\n'))
end)
if not ok then finish('error: ' .. tostring(err)) end
)lua";

TEST(Neovim, StackDiagnosticsStayInTheStackFileBesideItsValuesFile) {
  if (!nvim::OnPath("nvim")) GTEST_SKIP() << "nvim is not installed (scripts/install-deps.sh adds it)";
  const fs::path dir = fs::temp_directory_path() / ("cw_nvim_stack_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "live");
  const fs::path stack = dir / "live" / "copperwick.stack.hcl";
  std::ofstream(stack, std::ios::binary) << "locals {\n"
                                            "  env = \"dev\"\n"
                                            "}\n"
                                            "unit \"app\" {\n"
                                            "  source = \"../units/app\"\n"
                                            "}\n"
                                            "stack \"net\" {\n"
                                            "  source = \"../stacks/net\"\n"
                                            "  path   = \"net-${local.env}\"\n"
                                            "}\n";
  // Broken too: a values document is only parsed, so even its own mistakes are not shown.
  std::ofstream(dir / "live" / "copperwick.values.hcl", std::ios::binary) << "region = \n";
  EXPECT_EQ(nvim::RunNeovim(dir, stack, kStackAndValuesScript, CW_SERVER_BINARY),
            "stack 3:11 HCL Missing required argument: The argument \"path\" is required, but no definition was "
            "found.\nvalues diagnostics: 0");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cw::e2e
