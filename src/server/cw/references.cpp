// References through the rename target and its occurrences.
#include "server/cw/references.h"

#include "server/cw/rename.h"

namespace cw::server {

// Through the rename lookup, the cursor may be on the definition's name or on any `local.<name>`
// reference. The sorted order of the occurrences is kept, and only the definition entry is dropped
// when includeDeclaration is false.
std::vector<ast::TextRange> GetReferences(logger::Logger& log, const Store& store,
                                          ast::TextPosition position, const std::string& fileName,
                                          bool includeDeclaration) {
  RenameTarget target = GetRenameTarget(log, store, position);
  if (target.IsNull()) return {};
  std::vector<ast::TextRange> out;
  for (const Occurrence& o : FindAllOccurrences(target, fileName, store)) {
    if (o.isDefinition && !includeDeclaration) continue;
    out.push_back(o.range);
  }
  return out;
}

}  // namespace cw::server
