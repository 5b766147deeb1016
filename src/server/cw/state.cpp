// The document state: analysis of opened documents and dispatch of requests to the features.
#include "server/cw/state.h"

#include "platform/uri.h"
#include "server/cw/completion.h"
#include "server/cw/formatting.h"

namespace cw::server {

std::optional<std::string> FileNameFromURI(const std::string& uri) {
  return platform::FileNameFromURI(uri);
}

std::string URIFromFileName(const std::string& fileName) {
  return platform::URIFromFileName(fileName);
}

const Store* State::Find(const std::string& uri) const {
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) return nullptr;
  auto it = configs_.find(*fileName);
  return it == configs_.end() ? nullptr : &it->second;
}

std::vector<lsp::Diagnostic> State::OpenDocument(logger::Logger& log, const std::string& uri,
                                                 const std::string& text) {
  log.Debug("Opening document", "uri", uri, "text", text);
  return updateState(log, uri, text);
}

std::vector<lsp::Diagnostic> State::UpdateDocument(logger::Logger& log, const std::string& uri,
                                                   const std::string& text) {
  log.Debug("Updating document", "uri", uri, "text", text);
  return updateState(log, uri, text);
}

std::vector<lsp::Diagnostic> State::updateState(logger::Logger& log, const std::string& uri,
                                                const std::string& text) {
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) {
    // Untitled buffers and other schemes have no file to analyse; the main loop still
    // publishes the empty list.
    log.Debug("Skipping document without a file name", "uri", uri);
    return {};
  }
  Store store;
  store.fileType = DetectFileType(*fileName);
  store.document = text;
  // Unit and stack evaluation joins here once the configuration library exists; until then
  // every kind publishes an empty list, as values files and unknown files always do.
  configs_[*fileName] = std::move(store);
  return {};
}

lsp::HoverResponse State::Hover(logger::Logger&, int64_t id, const std::string&, lsp::Position) {
  return {lsp::ResponseTo(id), lsp::HoverResult{}};
}

lsp::DefinitionResponse State::Definition(logger::Logger&, int64_t id, const std::string& uri,
                                          lsp::Position pos) {
  return {lsp::ResponseTo(id), lsp::Location{uri, lsp::Range{pos, pos}}};
}

lsp::CompletionResponse State::TextDocumentCompletion(logger::Logger&, int64_t id,
                                                      const std::string& uri, lsp::Position pos) {
  const Store* store = Find(uri);
  if (store == nullptr) return {lsp::ResponseTo(id), {}};
  return {lsp::ResponseTo(id), GetCompletions(*store, pos)};
}

lsp::FormatResponse State::TextDocumentFormatting(logger::Logger& log, int64_t id,
                                                  const std::string& uri) {
  const Store* store = Find(uri);
  if (store == nullptr) return {lsp::ResponseTo(id), {}};
  log.Debug("Formatting requested", "uri", uri);
  return {lsp::ResponseTo(id), FormatDocument(*store)};
}

lsp::ReferencesResponse State::TextDocumentReferences(logger::Logger&, int64_t id,
                                                      const std::string&, lsp::Position, bool) {
  return {lsp::ResponseTo(id), std::nullopt};
}

lsp::PrepareRenameResponse State::PrepareRename(logger::Logger&, int64_t id, const std::string&,
                                                lsp::Position) {
  return {std::nullopt, lsp::ResponseTo(id)};
}

lsp::RenameResponse State::TextDocumentRename(logger::Logger&, int64_t id, const std::string&,
                                              lsp::Position, const std::string&) {
  return {std::nullopt, lsp::ResponseTo(id)};
}

}  // namespace cw::server
