// Dispatch of one decoded message by its method.
#include "dispatch.h"

#include "server/lsp/messages.h"

namespace cw::app {
namespace {

using logger::Err;

// A request sent without an id is a notification: the client expects no answer, and one it
// did not ask for would be matched against nothing. Such a message is logged and dropped.
bool answerable(logger::Logger& log, std::string_view method, const lsp::Request& req) {
  if (req.id) return true;
  log.Debug("Dropping request without an id", "method", method);
  return false;
}

void publish(logger::Logger& log, ResponseWriter& writer, const std::string& uri,
             std::vector<lsp::Diagnostic> diagnostics) {
  lsp::PublishDiagnosticsNotification n;
  n.params.uri = uri;
  n.params.diagnostics = std::move(diagnostics);
  writeResponse(log, writer, n);
}

void initialize(logger::Logger& log, ResponseWriter& writer, server::State& state,
                std::string_view contents) {
  lsp::InitializeRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse initialize request", "err", Err{*err});
  }
  if (!answerable(log, "initialize", req)) return;
  // A client that sends no clientInfo is logged with an empty name and version.
  const lsp::ClientInfo info = req.params.clientInfo.value_or(lsp::ClientInfo{});
  log.Debug("Connected", "Name", info.name, "Version", info.version);
  const lsp::PositionEncoding encoding =
      lsp::ChoosePositionEncoding(req.params.capabilities.general.positionEncodings);
  state.SetPositionEncoding(encoding);
  writeResponse(log, writer, lsp::NewInitializeResponse(*req.id, encoding));
  log.Debug("Initialized");
}

void onShutdown(logger::Logger& log, ResponseWriter& writer, Session& session,
                std::string_view contents) {
  lsp::Request req;
  (void)lsp::Decode(contents, req);
  session.shutdownRequested = true;
  log.Debug("Shutdown requested");
  if (!answerable(log, "shutdown", req)) return;
  writeResponse(log, writer, lsp::NullResponse{lsp::ResponseTo(*req.id)});
}

void onExit(logger::Logger& log, Session& session) {
  // An exit without a shutdown before it means the client went away abruptly.
  session.exitStatus = session.shutdownRequested ? 0 : 1;
  log.Debug("Exit requested", "status", *session.exitStatus);
}

void didOpen(logger::Logger& log, ResponseWriter& writer, server::State& state,
             std::string_view contents) {
  lsp::DidOpenTextDocumentNotification req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse didOpen request", "error", Err{*err});
  }
  const lsp::TextDocumentItem& doc = req.params.textDocument;
  log.Debug("Opened", "URI", doc.uri, "LanguageID", doc.languageId, "Version", doc.version, "Text",
            doc.text);
  publish(log, writer, doc.uri, state.OpenDocument(log, doc.uri, doc.text));
  log.Debug("Document opened", "URI", doc.uri);
}

void didChange(logger::Logger& log, ResponseWriter& writer, server::State& state,
               std::string_view contents) {
  lsp::DidChangeTextDocumentNotification req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse didChange request", "error", Err{*err});
  }
  const std::string& uri = req.params.textDocument.uri;
  log.Debug("Changed", "URI", uri, "Changes", req.params.contentChanges);
  // Whole-document synchronisation: each entry is the complete new text.
  for (const auto& change : req.params.contentChanges) {
    log.Debug("Change", "Range", change.range, "Text", change.text);
    publish(log, writer, uri, state.UpdateDocument(log, uri, change.text));
  }
  log.Debug("Document changed", "URI", uri);
}

void hover(logger::Logger& log, ResponseWriter& writer, server::State& state,
           std::string_view contents) {
  lsp::HoverRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Debug("Failed to parse hover request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/hover", req)) return;
  const auto& p = req.params;
  log.Debug("Hover", "URI", p.textDocument.uri, "Position", p.position);
  writeResponse(log, writer, state.Hover(log, *req.id, p.textDocument.uri, p.position));
}

void definition(logger::Logger& log, ResponseWriter& writer, server::State& state,
                std::string_view contents) {
  lsp::DefinitionRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse definition request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/definition", req)) return;
  const auto& p = req.params;
  log.Debug("Definition", "URI", p.textDocument.uri, "Position", p.position);
  writeResponse(log, writer, state.Definition(log, *req.id, p.textDocument.uri, p.position));
}

void completion(logger::Logger& log, ResponseWriter& writer, server::State& state,
                std::string_view contents) {
  lsp::CompletionRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse completion request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/completion", req)) return;
  const auto& p = req.params;
  log.Debug("Completion", "URI", p.textDocument.uri, "Position", p.position);
  lsp::CompletionResponse response =
      state.TextDocumentCompletion(log, *req.id, p.textDocument.uri, p.position);
  log.Debug("Completion response", "Response", response);
  writeResponse(log, writer, response);
}

void formatting(logger::Logger& log, ResponseWriter& writer, server::State& state,
                std::string_view contents) {
  lsp::FormatRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse format request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/formatting", req)) return;
  const auto& uri = req.params.textDocument.uri;
  log.Debug("Formatting", "URI", uri);
  writeResponse(log, writer, state.TextDocumentFormatting(log, *req.id, uri));
}

void references(logger::Logger& log, ResponseWriter& writer, server::State& state,
                std::string_view contents) {
  lsp::ReferencesRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse references request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/references", req)) return;
  const auto& p = req.params;
  log.Debug("References", "URI", p.textDocument.uri, "Position", p.position, "IncludeDeclaration",
            p.context.includeDeclaration);
  writeResponse(log, writer,
                state.TextDocumentReferences(log, *req.id, p.textDocument.uri, p.position,
                                             p.context.includeDeclaration));
}

void prepareRename(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   std::string_view contents) {
  lsp::PrepareRenameRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse prepare rename request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/prepareRename", req)) return;
  const auto& p = req.params;
  log.Debug("Prepare rename", "URI", p.textDocument.uri, "Position", p.position);
  writeResponse(log, writer, state.PrepareRename(log, *req.id, p.textDocument.uri, p.position));
}

void rename(logger::Logger& log, ResponseWriter& writer, server::State& state,
            std::string_view contents) {
  lsp::RenameRequest req;
  if (auto err = lsp::Decode(contents, req)) {
    log.Error("Failed to parse rename request", "error", Err{*err});
  }
  if (!answerable(log, "textDocument/rename", req)) return;
  const auto& p = req.params;
  log.Debug("Rename", "URI", p.textDocument.uri, "Position", p.position, "NewName", p.newName);
  writeResponse(log, writer,
                state.TextDocumentRename(log, *req.id, p.textDocument.uri, p.position, p.newName));
}

}  // namespace

void handleMessage(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   Session& session, std::string_view method, std::string_view contents) {
  log.Debug("Received msg", "method", method, "contents", contents);
  try {
    if (method == "initialize") {
      initialize(log, writer, state, contents);
    } else if (method == "shutdown") {
      onShutdown(log, writer, session, contents);
    } else if (method == "exit") {
      onExit(log, session);
    } else if (method == "textDocument/didOpen") {
      didOpen(log, writer, state, contents);
    } else if (method == "textDocument/didChange") {
      didChange(log, writer, state, contents);
    } else if (method == "textDocument/hover") {
      hover(log, writer, state, contents);
    } else if (method == "textDocument/definition") {
      definition(log, writer, state, contents);
    } else if (method == "textDocument/completion") {
      completion(log, writer, state, contents);
    } else if (method == "textDocument/formatting") {
      formatting(log, writer, state, contents);
    } else if (method == "textDocument/references") {
      references(log, writer, state, contents);
    } else if (method == "textDocument/prepareRename") {
      prepareRename(log, writer, state, contents);
    } else if (method == "textDocument/rename") {
      rename(log, writer, state, contents);
    }
  } catch (const std::exception& e) {
    // No handler should throw; if one does, the message goes unanswered but the server
    // stays up for the next one.
    log.Error("Failed to handle message", "method", method, "error", e);
  } catch (...) {
    log.Error("Failed to handle message", "method", method, "error", Err{"unknown exception"});
  }
}

}  // namespace cw::app
