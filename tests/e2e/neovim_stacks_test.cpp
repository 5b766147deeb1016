// Headless Neovim with the built server on a stack file and the values file beside it: the
// stack's diagnostics reach its own window and none reach the values file's. Skipped when
// `nvim` is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "neovim_harness.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;

// Runs in Neovim with the stack file as `unit`: opens the values file of its directory beside
// it and attaches that too; waits for the stack's diagnostics, then makes one request on the
// values buffer so that everything the server sent about it has arrived; writes the
// diagnostics of each buffer to the result file.
constexpr const char* kStackAndValuesBody = R"lua(
  vim.cmd('vsplit ' .. vim.fn.fnameescape(vim.fn.fnamemodify(file, ':h') .. '/copperwick.values.hcl'))
  local values = vim.api.nvim_get_current_buf()
  assert(unit ~= values, 'one buffer for two files')
  vim.lsp.buf_attach_client(values, id)
  assert(vim.wait(20000, function() return #vim.diagnostic.get(unit) > 0 end, 20), 'no diagnostics arrived')
  local params = { textDocument = { uri = vim.uri_from_bufnr(values) }, position = { line = 0, character = 0 } }
  local answers = vim.lsp.buf_request_sync(values, 'textDocument/hover', params, 20000)
  assert(answers and next(answers), 'no answer for the values buffer')
  local out = {}
  for name, buf in pairs({ stack = unit, values = values }) do
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      table.insert(out, string.format('%s %d:%d %s %s', name, d.lnum, d.col, d.source, d.message))
    end
  end
  table.sort(out)
  table.insert(out, 'values diagnostics: ' .. #vim.diagnostic.get(values))
  finish(table.concat(out, '\n'))
)lua";

using Neovim = nvim::Session;

TEST_F(Neovim, StackDiagnosticsStayInTheStackFileBesideItsValuesFile) {
  const fs::path stack = write("live/copperwick.stack.hcl",
                               "locals {\n"
                               "  env = \"dev\"\n"
                               "}\n"
                               "unit \"app\" {\n"
                               "  source = \"../units/app\"\n"
                               "}\n"
                               "stack \"net\" {\n"
                               "  source = \"../stacks/net\"\n"
                               "  path   = \"net-${local.env}\"\n"
                               "}\n");
  // Broken too: a values document is only parsed, so even its own mistakes are not shown.
  write("live/copperwick.values.hcl", "region = \n");
  EXPECT_EQ(nvim::RunNeovim(dir_, stack, kStackAndValuesBody, CW_SERVER_BINARY),
            "stack 3:11 HCL Missing required argument: The argument \"path\" is required, but no definition was "
            "found.\nvalues diagnostics: 0");
}

}  // namespace
}  // namespace cw::e2e
