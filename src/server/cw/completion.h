// Completion: the snippets of the top-level blocks and attributes of unit and
// stack files, filtered by the word under the cursor.
#pragma once

#include <vector>

#include "server/cw/store.h"
#include "server/lsp/protocol.h"

namespace cw::server {

// The unit table as completion items whose edits replace the cursor's line
// from character 0 up to the cursor.
std::vector<lsp::CompletionItem> NewUnitCompletions(lsp::Position position);

// The stack table, built the same way.
std::vector<lsp::CompletionItem> NewStackCompletions(lsp::Position position);

// The items of the document's kind whose label starts with the cursor word
// (byte for byte, case-sensitive), in table order. Values files and files of
// no recognised kind get none.
std::vector<lsp::CompletionItem> GetCompletions(const Store& store, lsp::Position position);

}  // namespace cw::server
