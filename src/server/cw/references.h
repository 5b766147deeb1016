// References of a local within its document.
#pragma once

#include <string>
#include <vector>

#include "server/ast/position.h"
#include "server/cw/store.h"
#include "server/logger/logger.h"

namespace cw::server {

// Every place the local under the cursor stands in the document, in document
// order, without its definition unless includeDeclaration. Empty when the
// cursor is on no local.
std::vector<ast::TextRange> GetReferences(logger::Logger& log, const Store& store,
                                          ast::TextPosition position, const std::string& fileName,
                                          bool includeDeclaration);

}  // namespace cw::server
