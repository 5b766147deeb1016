// Document state of the server: the stored documents and the answers to editor requests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/cw/store.h"
#include "server/logger/logger.h"
#include "server/lsp/messages.h"
#include "server/lsp/position_encoding.h"

namespace cw::server {

// Holds every opened document for the life of the process, keyed by the file name taken from
// its `file` URI (two URIs naming the same file share one entry). Each operation answers with
// a complete response record (id and "jsonrpc" set); a request that finds nothing, or whose
// URI is not a `file` URI, answers with the empty form of its result. No operation throws.
//
// This is where the features meet the protocol: positions in requests are counted in the
// client's encoding and become byte offsets here, and every range in an answer is turned back
// into the client's encoding here; the features count bytes only. Answers name a stored
// document by the URI the client opened or last changed it under.
class State {
 public:
  // The encoding agreed at initialize; UTF-16 until then.
  void SetPositionEncoding(lsp::PositionEncoding encoding) { encoding_ = encoding; }
  lsp::PositionEncoding Encoding() const { return encoding_; }

  // Stores and analyses a newly opened document; returns the diagnostics to publish.
  std::vector<lsp::Diagnostic> OpenDocument(logger::Logger& log, const std::string& uri,
                                            const std::string& text);
  // Replaces a document's full text and analyses it; returns the diagnostics to publish.
  std::vector<lsp::Diagnostic> UpdateDocument(logger::Logger& log, const std::string& uri,
                                              const std::string& text);
  lsp::HoverResponse Hover(logger::Logger& log, const lsp::RequestId& id, const std::string& uri,
                           lsp::Position pos);
  lsp::DefinitionResponse Definition(logger::Logger& log, const lsp::RequestId& id,
                                     const std::string& uri, lsp::Position pos);
  lsp::CompletionResponse TextDocumentCompletion(logger::Logger& log, const lsp::RequestId& id,
                                                 const std::string& uri, lsp::Position pos);
  lsp::FormatResponse TextDocumentFormatting(logger::Logger& log, const lsp::RequestId& id,
                                             const std::string& uri);
  lsp::ReferencesResponse TextDocumentReferences(logger::Logger& log, const lsp::RequestId& id,
                                                 const std::string& uri, lsp::Position pos,
                                                 bool includeDeclaration);
  lsp::PrepareRenameResponse PrepareRename(logger::Logger& log, const lsp::RequestId& id,
                                           const std::string& uri, lsp::Position pos);
  lsp::RenameResponse TextDocumentRename(logger::Logger& log, const lsp::RequestId& id,
                                         const std::string& uri, lsp::Position pos,
                                         const std::string& newName);

  // The stored record of a document, or nullptr. For tests and tools.
  const Store* Find(const std::string& uri) const;

 private:
  std::vector<lsp::Diagnostic> updateState(logger::Logger& log, const std::string& uri,
                                           const std::string& text);

  // A stored document and the file name it is stored under; no store when there is none.
  struct Found {
    std::string fileName;
    const Store* store = nullptr;
  };
  Found lookup(const std::string& uri) const;

  // The converter between the client's positions and the stored text's bytes.
  lsp::TextPositions positions(const Store& store) const {
    return lsp::TextPositions(store.document, encoding_);
  }

  std::map<std::string, Store> configs_;
  lsp::PositionEncoding encoding_ = lsp::PositionEncoding::Utf16;
};

// The file name of a document URI under the host's path rules, or nullopt when the URI is
// not a usable `file` URI.
std::optional<std::string> FileNameFromURI(const std::string& uri);

// The `file` URI of a host file name.
std::string URIFromFileName(const std::string& fileName);

}  // namespace cw::server
