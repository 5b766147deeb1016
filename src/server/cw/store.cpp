// File-kind detection and the symbol-feature gate.
#include "server/cw/store.h"

#include "platform/path.h"

namespace cw::server {

// Only the base name counts: "/a/b/copperwick.hcl" is a unit file, while "x.copperwick.hcl" or
// "Copperwick.hcl" is Unknown.
FileType DetectFileType(std::string_view fileName) {
  const std::string base = platform::Base(fileName);
  if (base == "copperwick.hcl") return FileType::Unit;
  if (base == "copperwick.stack.hcl") return FileType::Stack;
  if (base == "copperwick.values.hcl") return FileType::Values;
  return FileType::Unknown;
}

// Logs presence flags for the tree and the configurations, not their contents. The kind is written
// as its integer, e.g. 2 for a stack file.
void to_json(nlohmann::ordered_json& j, const Store& store) {
  j = nlohmann::ordered_json{{"AST", store.ast != nullptr},
                             {"Cfg", store.cfg != nullptr},
                             {"StackCfg", store.stackCfg != nullptr},
                             {"Document", store.document},
                             {"FileType", static_cast<int>(store.fileType)}};
}

bool CanRename(const Store& store) {
  return store.ast != nullptr &&
         (store.fileType == FileType::Unit || store.fileType == FileType::Unknown);
}

}  // namespace cw::server
