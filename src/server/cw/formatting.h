// Formatting: the whole document in the canonical HCL layout as one edit.
#pragma once

#include <vector>

#include "server/cw/store.h"
#include "server/lsp/protocol.h"

namespace cw::server {

// One edit from 0:0 to the end of the stored text (GetEndOfDocument) whose new
// text is the formatter's output; sent also when nothing changes, and for
// text with syntax errors.
std::vector<lsp::TextEdit> FormatDocument(const Store& store);

}  // namespace cw::server
