// The document state: analysis of opened documents and dispatch of requests to the features.
#include "server/cw/state.h"

#include "platform/uri.h"
#include "server/ast/indexed_ast.h"
#include "server/cw/completion.h"
#include "server/cw/definition.h"
#include "server/cw/formatting.h"
#include "server/cw/hover.h"
#include "server/cw/references.h"
#include "server/cw/rename.h"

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
  // Syntax errors reach the editor through the evaluation's diagnostics, not from here.
  store.ast = ast::ParseHCLFile(*fileName, text).ast;
  store.document = text;
  // Unit and stack evaluation joins here once the configuration library exists; until then
  // every kind publishes an empty list, as values files and unknown files always do.
  configs_[*fileName] = std::move(store);
  return {};
}

namespace {

lsp::Location emptyDefinition(const std::string& uri, lsp::Position pos) {
  return lsp::Location{uri, lsp::Range{pos, pos}};
}

}  // namespace

lsp::HoverResponse State::Hover(logger::Logger& log, int64_t id, const std::string& uri,
                                lsp::Position pos) {
  const lsp::HoverResponse empty{lsp::ResponseTo(id), lsp::HoverResult{}};
  const Store* store = Find(uri);
  if (store == nullptr) return empty;
  log.Debug("Hovering over character", "uri", uri, "position", pos);
  if (store->fileType != FileType::Unit) return empty;
  // The evaluated configuration is not part of the store yet.
  log.Debug("Config", "uri", uri, "config", std::optional<std::string>());
  auto [word, context] = GetHoverTargetWithContext(log, *store, pos);
  log.Debug("Hovering with context", "word", word, "context", context);
  return empty;
}

lsp::DefinitionResponse State::Definition(logger::Logger& log, int64_t id, const std::string& uri,
                                          lsp::Position pos) {
  const lsp::DefinitionResponse empty{lsp::ResponseTo(id), emptyDefinition(uri, pos)};
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) return empty;
  auto it = configs_.find(*fileName);
  if (it == configs_.end()) return empty;
  const Store& store = it->second;
  log.Debug("Definition requested", "uri", uri, "position", pos);
  if (!CanRename(store)) return empty;
  auto [target, context] = GetDefinitionTargetWithContext(log, store, pos);
  log.Debug("Definition discovered", "target", target, "context", context);
  if (target.empty()) return empty;
  if (context == kContextInclude || context == kContextDependency) {
    // Following an include or a dependency needs the evaluated configuration, which the
    // store does not hold yet: the answer is the empty one.
    log.Debug("Store content", "store", store);
    return empty;
  }
  if (context == kContextLocal) {
    if (std::optional<lsp::Location> loc =
            FindLocalDefinition(log, store, *fileName, pos, target)) {
      return {lsp::ResponseTo(id), *loc};
    }
  }
  return empty;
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

lsp::ReferencesResponse State::TextDocumentReferences(logger::Logger& log, int64_t id,
                                                      const std::string& uri, lsp::Position pos,
                                                      bool includeDeclaration) {
  lsp::ReferencesResponse response{lsp::ResponseTo(id), std::nullopt};
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) return response;
  auto it = configs_.find(*fileName);
  if (it == configs_.end() || !CanRename(it->second)) return response;
  std::vector<lsp::Location> locations =
      GetReferences(log, it->second, pos, *fileName, includeDeclaration);
  if (!locations.empty()) response.result = std::move(locations);
  return response;
}

lsp::PrepareRenameResponse State::PrepareRename(logger::Logger& log, int64_t id,
                                                const std::string& uri, lsp::Position pos) {
  const Store* store = Find(uri);
  if (store == nullptr || !CanRename(*store)) return {std::nullopt, lsp::ResponseTo(id)};
  return {GetPrepareRename(log, *store, pos), lsp::ResponseTo(id)};
}

lsp::RenameResponse State::TextDocumentRename(logger::Logger& log, int64_t id,
                                              const std::string& uri, lsp::Position pos,
                                              const std::string& newName) {
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) return {std::nullopt, lsp::ResponseTo(id)};
  auto it = configs_.find(*fileName);
  if (it == configs_.end() || !CanRename(it->second)) return {std::nullopt, lsp::ResponseTo(id)};
  return {GetRenameEdits(log, it->second, *fileName, pos, newName), lsp::ResponseTo(id)};
}

}  // namespace cw::server
