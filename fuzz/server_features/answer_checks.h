// The properties every answer of the document features keeps, whatever the text and the
// request positions. A broken property prints its name on standard error and aborts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document_lines.h"
#include "server/cw/store.h"
#include "server/lsp/messages.h"

namespace cw::fuzz {

// Aborts with `property` named when `ok` is false.
void Require(bool ok, const char* property);

// The document the answers are about, as the session left it.
struct CheckedDocument {
  CheckedDocument(std::string_view text, bool stored, std::string requestUri,
                  std::string documentUri, server::FileType kind, lsp::PositionEncoding encoding);

  std::string_view text;    // empty when the server stored nothing
  DocumentLines lines;      // in the client's units: every range must lie on their boundaries
  bool stored;              // the server holds a text for requestUri
  std::string requestUri;   // the URI the requests name
  std::string documentUri;  // the URI the server names the same file by in its answers
  server::FileType kind;

  // Definition, references and rename work on unit files and files of no known kind.
  bool HasSymbols() const;
};

void CheckEnvelope(const lsp::Response& response, int64_t id);

void CheckCompletion(const CheckedDocument& doc, lsp::Position pos,
                     const lsp::CompletionResponse& answer);

void CheckFormatting(const CheckedDocument& doc, const lsp::FormatResponse& answer);

void CheckHover(const CheckedDocument& doc, const lsp::HoverResponse& answer);

// Everything the symbol features answered at one position. They share one notion of the
// local under the cursor, so they are checked against each other.
struct SymbolAnswers {
  lsp::DefinitionResponse definition;
  lsp::ReferencesResponse referencesWithDeclaration;
  lsp::ReferencesResponse referencesWithoutDeclaration;
  lsp::PrepareRenameResponse prepareRename;
  lsp::RenameResponse rename;
  std::string newName;
};

void CheckSymbols(const CheckedDocument& doc, lsp::Position pos, const SymbolAnswers& answers);

}  // namespace cw::fuzz
