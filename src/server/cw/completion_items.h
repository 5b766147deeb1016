// The fixed snippet tables offered by completion in unit and stack files.
#pragma once

#include <span>
#include <string_view>

namespace cw::server {

// Where the `engine` snippet's source points by default: the repository of
// the OpenTofu engine plug-in.
inline constexpr std::string_view kDefaultEngineSource =
    "github.com/copperwick-io/copperwick-engine-opentofu";

// One row of a table: the label, its LSP item kind (lsp::completion_kind), the sentence that
// follows the label's heading in the documentation, and the LSP snippet inserted.
struct CompletionEntry {
  std::string_view label;
  int kind;
  std::string_view sentence;
  std::string_view snippet;
};

// The twenty top-level blocks and attributes of a unit configuration, in the
// order they are offered.
std::span<const CompletionEntry> UnitCompletionEntries();

// The three top-level blocks of a stack configuration, in order.
std::span<const CompletionEntry> StackCompletionEntries();

}  // namespace cw::server
