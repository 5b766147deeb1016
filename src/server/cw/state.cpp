// The document state: analysis of opened documents and dispatch of requests to the features.
#include "server/cw/state.h"

#include "config/as_value.h"
#include "config/stack_config.h"
#include "hcl/value/json.h"
#include "platform/uri.h"
#include "server/ast/indexed_ast.h"
#include "server/cw/analysis.h"
#include "server/cw/completion.h"
#include "server/cw/definition.h"
#include "server/cw/formatting.h"
#include "server/cw/hover.h"
#include "server/cw/references.h"
#include "server/cw/rename.h"

namespace cw::server {

namespace {

// The features count bytes, as the server-side protocol positions already do once converted
// from the client's encoding; these only change the record.
ast::TextPosition toText(lsp::Position p) { return ast::TextPosition{p.line, p.character}; }
// Copies the line and byte count straight into a protocol position. Conversion to the client's
// encoding happens later, through TextPositions::ToClient against the stored text.
lsp::Position toProtocol(ast::TextPosition p) { return lsp::Position{p.line, p.byte}; }
lsp::Range toProtocol(const ast::TextRange& r) {
  return lsp::Range{toProtocol(r.start), toProtocol(r.end)};
}

// The stored configuration as the debug log shows it: its value form as JSON, or null when
// there is none.
// The configuration as its debug text form. Not the whole value form: locals
// and inputs may hold values a unit marked sensitive, or read from files,
// and a log file must not keep them in the clear.
nlohmann::ordered_json configJSON(logger::Logger& log, const Store& store) {
  // Returns null before touching the configuration when debug output is off, so the text form is
  // built only when the log keeps it. A document with no unit configuration also logs null.
  if (!log.Enabled(logger::kDebug) || !store.cfg) return nullptr;
  return store.cfg->String();
}

// Same gate as configJSON, applied to the stack configuration that only stack files carry.
nlohmann::ordered_json stackConfigJSON(logger::Logger& log, const Store& store) {
  if (!log.Enabled(logger::kDebug) || !store.stackCfg) return nullptr;
  return store.stackCfg->String();
}

}  // namespace

// Delegates to the platform rules. A nullopt here makes every request treat the URI as naming no
// stored document.
std::optional<std::string> FileNameFromURI(const std::string& uri) {
  return platform::FileNameFromURI(uri);
}

std::string URIFromFileName(const std::string& fileName) {
  return platform::URIFromFileName(fileName);
}

// Two lookups in a row: URI to file name, then file name to store. A non-file URI gives an empty
// file name and a null store. A file URI that was never opened gives its file name with a null
// store.
State::Found State::lookup(const std::string& uri) const {
  std::optional<std::string> fileName = FileNameFromURI(uri);
  if (!fileName) return {};
  // Keyed by file name, so two URI spellings of one file reach the same entry.
  auto it = configs_.find(*fileName);
  return {*fileName, it == configs_.end() ? nullptr : &it->second};
}

const Store* State::Find(const std::string& uri) const { return lookup(uri).store; }

// Differs from UpdateDocument only in its log message; both rebuild the record from the full text.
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
  // A fresh record each time. Fields the branches below leave alone keep their defaults, e.g. a
  // stack file's cfg and cfgAsCty stay null, and a values file keeps no configuration at all.
  Store store;
  store.fileType = DetectFileType(*fileName);
  // Syntax errors reach the editor through the evaluation's diagnostics, not from here.
  store.ast = ast::ParseHCLFile(*fileName, text).ast;
  store.document = text;
  // Answers about this document use this stored URI, not the request's, until the next open or
  // change replaces the record.
  store.uri = uri;
  // Unit and stack files are evaluated. Values files and unknown files publish an empty
  // list, syntax errors included.
  std::vector<lsp::Diagnostic> diagnostics;
  if (store.fileType == FileType::Unit) {
    // Evaluated with a default-constructed call context on every analysis.
    UnitAnalysis unit = ParseCopperwickBuffer(config::CallContext{}, log, *fileName, text);
    if (unit.config != nullptr) {
      // A configuration whose value form fails to build keeps the null value, silently.
      auto [value, err] = config::CopperwickConfigAsCty(*unit.config);
      if (!err) store.cfgAsCty = std::move(value);
    }
    // Moved only after the value form is built, since the conversion reads through unit.config.
    store.cfg = std::move(unit.config);
    // Logged after store.cfg is set, because configJSON reads the configuration from the store.
    log.Debug("Config", "uri", uri, "config", configJSON(log, store));
    diagnostics = std::move(unit.diagnostics);
  } else if (store.fileType == FileType::Stack) {
    StackAnalysis stack = ParseStackBuffer(config::CallContext{}, log, *fileName, text);
    if (stack.config != nullptr) {
      // This conversion returns an optional. Both an error and an empty result leave stackCfgAsCty
      // null.
      auto [value, err] = config::stackConfigAsCty(stack.config.get());
      if (!err && value) store.stackCfgAsCty = std::move(*value);
    }
    // Moved after the conversion for the same reason as in the unit branch.
    store.stackCfg = std::move(stack.config);
    log.Debug("Stack Config", "uri", uri, "config", stackConfigJSON(log, store));
    diagnostics = std::move(stack.diagnostics);
  }
  // Replaces any earlier record for this file name as a whole. The reference points at the stored
  // copy, whose text now backs the position conversion.
  const Store& stored = configs_[*fileName] = std::move(store);
  const lsp::TextPositions client = positions(stored);
  // Analysis ranges count bytes; each is turned into the client's encoding against the new text.
  // Example with UTF-16: on the line "é = 1", byte offset 2, just after the two-byte "é", becomes
  // character 1.
  for (lsp::Diagnostic& d : diagnostics) d.range = client.ToClient(d.range);
  return diagnostics;
}

// Answers only for unit files, and only when the word under the cursor sits in a local context.
// Every other case returns the empty hover result, with the id still set.
lsp::HoverResponse State::Hover(logger::Logger& log, const lsp::RequestId& id,
                                const std::string& uri, lsp::Position clientPos) {
  const lsp::HoverResponse empty{lsp::ResponseTo(id), lsp::HoverResult{}};
  const Store* store = Find(uri);
  if (store == nullptr) return empty;
  // Converted before the file-kind check, so the log shows the byte position even for files that
  // get no hover.
  const lsp::Position pos = positions(*store).ToServer(clientPos);
  log.Debug("Hovering over character", "uri", uri, "position", pos);
  if (store->fileType != FileType::Unit) return empty;
  log.Debug("Config", "uri", uri, "config", configJSON(log, *store));
  auto [word, context] = GetHoverTargetWithContext(log, *store, toText(pos));
  log.Debug("Hovering with context", "word", word, "context", context);
  // Only locals have hover text; words in any other context get the empty result.
  if (context != kContextLocal) return empty;
  std::optional<std::string> markdown = RenderLocalHover(*store, word);
  if (!markdown) return empty;
  return {lsp::ResponseTo(id), lsp::HoverResult{lsp::MarkupContent{"markdown", std::move(*markdown)}}};
}

// Include and dependency targets answer with another file's URI and a default range. Locals answer
// with a range in this document, under its stored URI. Anything else points back at the request
// position.
lsp::DefinitionResponse State::Definition(logger::Logger& log, const lsp::RequestId& id,
                                          const std::string& uri, lsp::Position clientPos) {
  const auto [fileName, store] = lookup(uri);
  // Nothing to jump to: the answer points back at the request's own position, as sent.
  const lsp::DefinitionResponse empty{lsp::ResponseTo(id),
                                      lsp::Location{uri, {clientPos, clientPos}}};
  if (store == nullptr) return empty;
  const lsp::TextPositions client = positions(*store);
  const lsp::Position pos = client.ToServer(clientPos);
  log.Debug("Definition requested", "uri", uri, "position", pos);
  // Definition shares the symbol-feature gate, so stack and values files always get the empty
  // answer.
  if (!CanRename(*store)) return empty;
  auto [targetName, context] = GetDefinitionTargetWithContext(log, *store, toText(pos));
  log.Debug("Definition discovered", "target", targetName, "context", context);
  // No word to resolve at the cursor.
  if (targetName.empty()) return empty;
  if (context == kContextInclude || context == kContextDependency) {
    const std::optional<std::string> target =
        context == kContextInclude ? FindIncludeTarget(log, *store, fileName, targetName)
                                   : FindDependencyTarget(log, *store, fileName, targetName);
    if (!target) return empty;
    // Built from the target's file name alone. The target is not looked up among the stored
    // documents.
    const std::string targetURI = platform::URIFromFileName(*target);
    log.Debug("URI of target", "URI", targetURI);
    return {lsp::ResponseTo(id), lsp::Location{targetURI, {}}};
  }
  if (context == kContextLocal) {
    if (std::optional<ast::TextRange> range =
            FindLocalDefinition(log, *store, fileName, toText(pos), targetName)) {
      // The feature's byte range is converted against this document's text, the same text the
      // request position was converted with.
      return {lsp::ResponseTo(id), lsp::Location{store->uri, client.ToClient(toProtocol(*range))}};
    }
  }
  return empty;
}

lsp::CompletionResponse State::TextDocumentCompletion(logger::Logger&, const lsp::RequestId& id,
                                                      const std::string& uri,
                                                      lsp::Position clientPos) {
  const Store* store = Find(uri);
  // An unknown document answers with an empty item list.
  if (store == nullptr) return {lsp::ResponseTo(id), {}};
  const lsp::TextPositions client = positions(*store);
  std::vector<lsp::CompletionItem> items = GetCompletions(*store, client.ToServer(clientPos));
  // Only items that carry a textEdit have a range to convert; the rest pass through unchanged.
  for (lsp::CompletionItem& item : items) {
    if (item.textEdit) item.textEdit->range = client.ToClient(item.textEdit->range);
  }
  return {lsp::ResponseTo(id), std::move(items)};
}

// Runs for a stored document of any kind, not only those CanRename accepts. Edit ranges are
// converted after the feature computes them in bytes.
lsp::FormatResponse State::TextDocumentFormatting(logger::Logger& log, const lsp::RequestId& id,
                                                  const std::string& uri) {
  const Store* store = Find(uri);
  if (store == nullptr) return {lsp::ResponseTo(id), {}};
  log.Debug("Formatting requested", "uri", uri);
  std::vector<lsp::TextEdit> edits = FormatDocument(*store);
  const lsp::TextPositions client = positions(*store);
  for (lsp::TextEdit& e : edits) e.range = client.ToClient(e.range);
  return {lsp::ResponseTo(id), std::move(edits)};
}

lsp::ReferencesResponse State::TextDocumentReferences(logger::Logger& log, const lsp::RequestId& id,
                                                      const std::string& uri,
                                                      lsp::Position clientPos,
                                                      bool includeDeclaration) {
  // The result stays nullopt, rather than an empty list, when the document is unknown or gated
  // out, or when nothing is found.
  lsp::ReferencesResponse response{lsp::ResponseTo(id), std::nullopt};
  const auto [fileName, store] = lookup(uri);
  if (store == nullptr || !CanRename(*store)) return response;
  const lsp::TextPositions client = positions(*store);
  std::vector<lsp::Location> locations;
  for (const ast::TextRange& r :
       GetReferences(log, *store, toText(client.ToServer(clientPos)), fileName, includeDeclaration)) {
    locations.push_back(lsp::Location{store->uri, client.ToClient(toProtocol(r))});
  }
  // An empty list of locations is sent as the null result.
  if (!locations.empty()) response.result = std::move(locations);
  return response;
}

lsp::PrepareRenameResponse State::PrepareRename(logger::Logger& log, const lsp::RequestId& id,
                                                const std::string& uri, lsp::Position clientPos) {
  const Store* store = Find(uri);
  // A null result tells the client there is nothing to rename at this position.
  if (store == nullptr || !CanRename(*store)) return {std::nullopt, lsp::ResponseTo(id)};
  const lsp::TextPositions client = positions(*store);
  std::optional<RenamePlaceholder> placeholder =
      GetPrepareRename(log, *store, toText(client.ToServer(clientPos)));
  if (!placeholder) return {std::nullopt, lsp::ResponseTo(id)};
  return {lsp::PrepareRenameResult{placeholder->text, client.ToClient(toProtocol(placeholder->range))},
          lsp::ResponseTo(id)};
}

lsp::RenameResponse State::TextDocumentRename(logger::Logger& log, const lsp::RequestId& id,
                                              const std::string& uri, lsp::Position clientPos,
                                              const std::string& newName) {
  const auto [fileName, store] = lookup(uri);
  // The same gate as references, so only unit files and files of unknown kind can be renamed.
  if (store == nullptr || !CanRename(*store)) return {std::nullopt, lsp::ResponseTo(id)};
  const lsp::TextPositions client = positions(*store);
  std::optional<std::vector<TextReplacement>> replacements =
      GetRenameEdits(log, *store, fileName, toText(client.ToServer(clientPos)), newName);
  // nullopt from the feature means no rename at this position; the client gets a null result.
  if (!replacements) return {std::nullopt, lsp::ResponseTo(id)};
  // Every edit lies in this document: a local is never followed into other files.
  lsp::WorkspaceEdit edit;
  // Creates the entry for the stored URI before any edit is added.
  std::vector<lsp::TextEdit>& edits = edit.changes[store->uri];
  for (const TextReplacement& r : *replacements) {
    edits.push_back(lsp::TextEdit{client.ToClient(toProtocol(r.range)), r.newText});
  }
  return {std::move(edit), lsp::ResponseTo(id)};
}

}  // namespace cw::server
