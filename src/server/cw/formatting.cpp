// Formatting through the canonical HCL layout.
#include "server/cw/formatting.h"

#include "hcl/write/format.h"
#include "server/cw/text.h"

namespace cw::server {

std::vector<lsp::TextEdit> FormatDocument(const Store& store) {
  const DocumentEnd end = GetEndOfDocument(store.document);
  lsp::TextEdit edit;
  // The range spans the whole stored text, so applying the edit replaces the document wholesale
  // with the formatter's output.
  edit.range = lsp::Range{lsp::Position{0, 0}, lsp::Position{end.line, end.character}};
  edit.newText = hcl::write::Format(store.document);
  return {std::move(edit)};
}

}  // namespace cw::server
