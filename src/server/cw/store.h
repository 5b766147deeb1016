// What the server keeps of one document: its kind, text and indexed tree.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hcl/value/value.h"

namespace cw::ast {
class IndexedAST;
}

namespace cw::config {
struct CopperwickConfig;
struct StackConfig;
}

namespace cw::server {

// The kind of a document, decided by its base name alone.
enum class FileType : int {
  Unknown = 0,  // any other name: syntax tree only
  Unit = 1,     // "copperwick.hcl"
  Stack = 2,    // "copperwick.stack.hcl"
  Values = 3,   // "copperwick.values.hcl"
};

// Detects the kind from the base name of `fileName` (host path rules), by
// exact, case-sensitive comparison; the directory plays no part.
FileType DetectFileType(std::string_view fileName);

// One analysed document. A Store is built whole by one analysis and never
// changed afterwards; the next analysis of the same file replaces it.
struct Store {
  // Always present after an analysis, also for text with syntax errors.
  std::shared_ptr<const ast::IndexedAST> ast;
  // Unit files only: whatever the evaluation returned, possibly nothing.
  std::shared_ptr<const config::CopperwickConfig> cfg;
  // Stack files only: whatever the stack evaluation returned, nothing when it failed.
  std::shared_ptr<const config::StackConfig> stackCfg;
  // The value form of `cfg`; null when there is no configuration, its conversion failed, or
  // the document is of another kind.
  hcl::Value cfgAsCty;
  // The value form of `stackCfg`, null likewise; kept apart from `cfgAsCty`, which features
  // read as a unit's value form.
  hcl::Value stackCfgAsCty;
  // The full text as last received.
  std::string document;
  // The URI the client named the document by when it sent that text; answers about the
  // document use it, so that an editor comparing URIs as text recognises its buffer.
  std::string uri;
  FileType fileType = FileType::Unknown;
};

// The JSON form written to the log: the text, the kind, whether a tree, a configuration and
// a stack configuration are present.
void to_json(nlohmann::ordered_json& j, const Store& store);

// Whether the symbol features (definition of locals, references, rename)
// apply: the document has a tree and is a unit file or of no known kind.
bool CanRename(const Store& store);

}  // namespace cw::server
