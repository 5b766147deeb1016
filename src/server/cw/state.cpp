// First version of the document state: every request answers its empty form.
#include "server/cw/state.h"

namespace cw::server {

std::vector<lsp::Diagnostic> State::OpenDocument(logger::Logger&, const std::string&,
                                                 const std::string&) {
  return {};
}

std::vector<lsp::Diagnostic> State::UpdateDocument(logger::Logger&, const std::string&,
                                                   const std::string&) {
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
                                                      const std::string&, lsp::Position) {
  return {lsp::ResponseTo(id), {}};
}

lsp::FormatResponse State::TextDocumentFormatting(logger::Logger&, int64_t id,
                                                  const std::string&) {
  return {lsp::ResponseTo(id), {}};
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
