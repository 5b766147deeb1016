// References of a local within its document.
#pragma once

#include <string>
#include <vector>

#include "server/cw/store.h"
#include "server/logger/logger.h"
#include "server/lsp/protocol.h"

namespace cw::server {

// Every place the local under the cursor stands in the document, in document
// order, without its definition unless includeDeclaration. Empty when the
// cursor is on no local.
std::vector<lsp::Location> GetReferences(logger::Logger& log, const Store& store,
                                         lsp::Position position, const std::string& fileName,
                                         bool includeDeclaration);

}  // namespace cw::server
