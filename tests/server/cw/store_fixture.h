// Stores built from annotated documents, as an analysis would build them.
#pragma once

#include <string>
#include <string_view>

#include "server/ast/indexed_ast.h"
#include "server/ast/position.h"
#include "server/cw/fixture.h"
#include "server/cw/store.h"
#include "server/lsp/protocol.h"

namespace cw::server {

inline constexpr const char* kUnitFile = "/w/live/copperwick.hcl";
inline constexpr const char* kUnitURI = "file:///w/live/copperwick.hcl";

struct StoreFixture {
  Store store;
  ast::TextPosition cursor;
};

inline StoreFixture MakeStore(std::string_view annotated, FileType type = FileType::Unit,
                              std::string_view fileName = kUnitFile) {
  Fixture f = ParseFixture(annotated);
  StoreFixture out;
  out.store.ast = ast::ParseHCLFile(fileName, f.text).ast;
  out.store.document = f.text;
  out.store.fileType = type;
  out.cursor = ast::TextPosition{f.line, f.character};
  return out;
}

// "line:char-line:char" of a protocol range.
inline std::string Str(const lsp::Range& r) {
  return std::to_string(r.start.line) + ":" + std::to_string(r.start.character) + "-" +
         std::to_string(r.end.line) + ":" + std::to_string(r.end.character);
}

// The same for a range of the text, counted in bytes.
inline std::string Str(const ast::TextRange& r) {
  return Str(lsp::Range{{r.start.line, r.start.byte}, {r.end.line, r.end.byte}});
}

}  // namespace cw::server
