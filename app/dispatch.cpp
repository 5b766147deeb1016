// Dispatch of one decoded message by its method: the table of methods and what each one does.
#include "dispatch.h"

#include <exception>

#include "server/lsp/messages.h"

namespace cw::app {

namespace detail {

// Every handler failure goes through here at error level, with the method name and the failure's
// text as separate attributes. Both Serve templates and handleMessage's last-resort catch call it.
void logFailure(logger::Logger& log, std::string_view method, const Error& failure) {
  log.Error("Failed to handle message", "method", method, "error", logger::Err{failure.Message()});
}

// The bare throw rethrows the exception being handled so the catch clauses can sort it: a
// std::exception keeps its what() text, and anything else becomes "unknown exception". With no
// exception in flight, the bare throw ends the program through std::terminate.
Error currentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return Error::New(e.what());
  } catch (...) {
    return Error::New("unknown exception");
  }
}

void logBadRecord(logger::Logger& log, const DecodeFailure& how, const Error& error) {
  // Only kDebug lowers the line to debug; every other level, kError included, logs as an error.
  // Hover asks for kDebug, so an undecodable hover record stays out of an error-level log.
  if (how.level == logger::kDebug) {
    log.Debug(how.message, how.key, logger::Err{error.Message()});
  } else {
    log.Error(how.message, how.key, logger::Err{error.Message()});
  }
}

// A request sent without an id is a notification: the client expects no answer, and one it
// did not ask for would be matched against nothing. Such a message is logged and dropped.
bool answerable(logger::Logger& log, std::string_view method,
                const std::optional<lsp::RequestId>& id) {
  if (id) return true;
  log.Debug("Dropping request without an id", "method", method);
  return false;
}

}  // namespace detail

namespace {

// The diagnostics the state returns for one document are wrapped in a publishDiagnostics
// notification and written at once. A write failure is only logged, so the caller carries on.
void publish(Context& ctx, const std::string& uri, std::vector<lsp::Diagnostic> diagnostics) {
  lsp::PublishDiagnosticsNotification n;
  n.params.uri = uri;
  n.params.diagnostics = std::move(diagnostics);
  writeResponse(ctx.log, ctx.writer, n);
}

// Serve has already dropped requests without an id, so *req.id is safe in both lambdas. The
// afterAnswer hook logs once the response's write has been attempted, which happens even when that
// write failed.
Method initialize() {
  return Serve(RequestMethod<lsp::InitializeRequest, lsp::InitializeResponse>{
      "initialize",
      {"Failed to parse initialize request", logger::kError, "err"},
      [](Context& ctx, const lsp::InitializeRequest& req) -> Answer<lsp::InitializeResponse> {
        // A client that sends no clientInfo is logged with an empty name and version.
        const lsp::ClientInfo info = req.params.clientInfo.value_or(lsp::ClientInfo{});
        ctx.log.Debug("Connected", "Name", info.name, "Version", info.version);
        // The client's offered encodings decide the one used. It is stored in the state before the
        // answer is built, so once this has run, the fallback below, which reads the state,
        // reports the same encoding.
        const lsp::PositionEncoding encoding =
            lsp::ChoosePositionEncoding(req.params.capabilities.general.positionEncodings);
        ctx.state.SetPositionEncoding(encoding);
        return lsp::NewInitializeResponse(*req.id, encoding);
      },
      // The capabilities do not depend on what failed; the encoding is the one in force.
      [](Context& ctx, const lsp::InitializeRequest& req) {
        return lsp::NewInitializeResponse(*req.id, ctx.state.Encoding());
      },
      [](Context& ctx) { ctx.log.Debug("Initialized"); }});
}

// Shutdown takes effect even when the request cannot be answered; its answer cannot fail.
Method shutdown() {
  // Built by hand rather than through Serve: a record that fails to decode is ignored without
  // logging. The flag is set before the id check, so a shutdown without an id still takes effect
  // and only its answer is skipped.
  return Method{"shutdown", [](Context& ctx, std::string_view contents) {
                  lsp::Request req;
                  (void)lsp::Decode(contents, req);
                  ctx.session.shutdownRequested = true;
                  ctx.log.Debug("Shutdown requested");
                  if (!detail::answerable(ctx.log, "shutdown", req.id)) return;
                  writeResponse(ctx.log, ctx.writer, lsp::NullResponse{lsp::ResponseTo(*req.id)});
                }};
}

// Contents are not decoded and nothing is answered. Setting exitStatus ends the main loop, which
// checks it before each read: shutdown then exit gives 0, and exit alone gives 1.
Method exit() {
  return Method{"exit", [](Context& ctx, std::string_view) {
                  // An exit without a shutdown before it means the client went away abruptly.
                  ctx.session.exitStatus = ctx.session.shutdownRequested ? 0 : 1;
                  ctx.log.Debug("Exit requested", "status", *ctx.session.exitStatus);
                }};
}

Method didOpen() {
  return Serve(NotificationMethod<lsp::DidOpenTextDocumentNotification>{
      "textDocument/didOpen",
      {"Failed to parse didOpen request"},
      [](Context& ctx, const lsp::DidOpenTextDocumentNotification& req) {
        const lsp::TextDocumentItem& doc = req.params.textDocument;
        ctx.log.Debug("Opened", "URI", doc.uri, "LanguageID", doc.languageId, "Version",
                      doc.version, "Text", doc.text);
        // OpenDocument's diagnostics are published before the handler returns. The handler itself
        // always reports no error, so only an exception reaches Serve's failure path.
        publish(ctx, doc.uri, ctx.state.OpenDocument(ctx.log, doc.uri, doc.text));
        ctx.log.Debug("Document opened", "URI", doc.uri);
        return Error();
      }});
}

Method didChange() {
  return Serve(NotificationMethod<lsp::DidChangeTextDocumentNotification>{
      "textDocument/didChange",
      {"Failed to parse didChange request"},
      [](Context& ctx, const lsp::DidChangeTextDocumentNotification& req) {
        const std::string& uri = req.params.textDocument.uri;
        ctx.log.Debug("Changed", "URI", uri, "Changes", req.params.contentChanges);
        // Whole-document synchronisation: each entry is the complete new text.
        for (const auto& change : req.params.contentChanges) {
          ctx.log.Debug("Change", "Range", change.range, "Text", change.text);
          // Each entry updates the document and publishes at once: a change with two entries makes
          // two updates and two notifications, the second for the final text.
          publish(ctx, uri, ctx.state.UpdateDocument(ctx.log, uri, change.text));
        }
        ctx.log.Debug("Document changed", "URI", uri);
        return Error();
      }});
}

Method hover() {
  // The empty form is a HoverResult with no contents, written when the state's Hover returns an
  // error or throws.
  return Serve(RequestMethod<lsp::HoverRequest, lsp::HoverResponse>{
      "textDocument/hover",
      {"Failed to parse hover request", logger::kDebug},
      [](Context& ctx, const lsp::HoverRequest& req) -> Answer<lsp::HoverResponse> {
        const auto& p = req.params;
        ctx.log.Debug("Hover", "URI", p.textDocument.uri, "Position", p.position);
        return ctx.state.Hover(ctx.log, *req.id, p.textDocument.uri, p.position);
      },
      [](Context&, const lsp::HoverRequest& req) {
        return lsp::HoverResponse{lsp::ResponseTo(*req.id), lsp::HoverResult{}};
      }});
}

Method definition() {
  return Serve(RequestMethod<lsp::DefinitionRequest, lsp::DefinitionResponse>{
      "textDocument/definition",
      {"Failed to parse definition request"},
      [](Context& ctx, const lsp::DefinitionRequest& req) -> Answer<lsp::DefinitionResponse> {
        const auto& p = req.params;
        ctx.log.Debug("Definition", "URI", p.textDocument.uri, "Position", p.position);
        return ctx.state.Definition(ctx.log, *req.id, p.textDocument.uri, p.position);
      },
      // Nothing to jump to: the request's own position, as sent.
      [](Context&, const lsp::DefinitionRequest& req) {
        const auto& p = req.params;
        return lsp::DefinitionResponse{lsp::ResponseTo(*req.id),
                                       lsp::Location{p.textDocument.uri, {p.position, p.position}}};
      }});
}

Method completion() {
  return Serve(RequestMethod<lsp::CompletionRequest, lsp::CompletionResponse>{
      "textDocument/completion",
      {"Failed to parse completion request"},
      [](Context& ctx, const lsp::CompletionRequest& req) -> Answer<lsp::CompletionResponse> {
        const auto& p = req.params;
        ctx.log.Debug("Completion", "URI", p.textDocument.uri, "Position", p.position);
        lsp::CompletionResponse response =
            ctx.state.TextDocumentCompletion(ctx.log, *req.id, p.textDocument.uri, p.position);
        // The whole response goes into the debug line before it is returned, so a long completion
        // list makes a debug line of the same size.
        ctx.log.Debug("Completion response", "Response", response);
        return response;
      },
      [](Context&, const lsp::CompletionRequest& req) {
        return lsp::CompletionResponse{lsp::ResponseTo(*req.id), {}};
      }});
}

Method formatting() {
  return Serve(RequestMethod<lsp::FormatRequest, lsp::FormatResponse>{
      "textDocument/formatting",
      {"Failed to parse format request"},
      [](Context& ctx, const lsp::FormatRequest& req) -> Answer<lsp::FormatResponse> {
        const auto& uri = req.params.textDocument.uri;
        ctx.log.Debug("Formatting", "URI", uri);
        return ctx.state.TextDocumentFormatting(ctx.log, *req.id, uri);
      },
      [](Context&, const lsp::FormatRequest& req) {
        return lsp::FormatResponse{lsp::ResponseTo(*req.id), {}};
      }});
}

Method references() {
  return Serve(RequestMethod<lsp::ReferencesRequest, lsp::ReferencesResponse>{
      "textDocument/references",
      {"Failed to parse references request"},
      [](Context& ctx, const lsp::ReferencesRequest& req) -> Answer<lsp::ReferencesResponse> {
        const auto& p = req.params;
        ctx.log.Debug("References", "URI", p.textDocument.uri, "Position", p.position,
                      "IncludeDeclaration", p.context.includeDeclaration);
        return ctx.state.TextDocumentReferences(ctx.log, *req.id, p.textDocument.uri, p.position,
                                                p.context.includeDeclaration);
      },
      [](Context&, const lsp::ReferencesRequest& req) {
        // Unlike completion and formatting, whose empty forms are empty lists, the references
        // fallback leaves the result unset.
        return lsp::ReferencesResponse{lsp::ResponseTo(*req.id), std::nullopt};
      }});
}

Method prepareRename() {
  return Serve(RequestMethod<lsp::PrepareRenameRequest, lsp::PrepareRenameResponse>{
      "textDocument/prepareRename",
      {"Failed to parse prepare rename request"},
      [](Context& ctx,
         const lsp::PrepareRenameRequest& req) -> Answer<lsp::PrepareRenameResponse> {
        const auto& p = req.params;
        ctx.log.Debug("Prepare rename", "URI", p.textDocument.uri, "Position", p.position);
        return ctx.state.PrepareRename(ctx.log, *req.id, p.textDocument.uri, p.position);
      },
      [](Context&, const lsp::PrepareRenameRequest& req) {
        // Here the result comes first and the response header second, the reverse of the other
        // responses' order; rename below follows the same order.
        return lsp::PrepareRenameResponse{std::nullopt, lsp::ResponseTo(*req.id)};
      }});
}

Method rename() {
  return Serve(RequestMethod<lsp::RenameRequest, lsp::RenameResponse>{
      "textDocument/rename",
      {"Failed to parse rename request"},
      [](Context& ctx, const lsp::RenameRequest& req) -> Answer<lsp::RenameResponse> {
        const auto& p = req.params;
        ctx.log.Debug("Rename", "URI", p.textDocument.uri, "Position", p.position, "NewName",
                      p.newName);
        return ctx.state.TextDocumentRename(ctx.log, *req.id, p.textDocument.uri, p.position,
                                            p.newName);
      },
      [](Context&, const lsp::RenameRequest& req) {
        return lsp::RenameResponse{std::nullopt, lsp::ResponseTo(*req.id)};
      }});
}

}  // namespace

// Built once, on the first call, and kept for the life of the process. Each entry's name must be
// unique, because handleMessage serves only the first entry whose name matches.
const MethodTable& StandardMethods() {
  static const MethodTable table = {initialize(), shutdown(),   exit(),          didOpen(),
                                    didChange(),  hover(),      definition(),    completion(),
                                    formatting(), references(), prepareRename(), rename()};
  return table;
}

void handleMessage(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   Session& session, std::string_view method, std::string_view contents,
                   const MethodTable& methods) {
  // The debug line carries the full contents, so didOpen and didChange messages log whole document
  // texts.
  log.Debug("Received msg", "method", method, "contents", contents);
  Context ctx{log, writer, state, session};
  for (const Method& m : methods) {
    // A linear scan by exact name: a method absent from the table falls out of the loop after the
    // debug line and gets neither an answer nor a log line of its own.
    if (m.name != method) continue;
    try {
      m.serve(ctx, contents);
    } catch (...) {
      // Serving catches its handler's failures; this guards the logging and writing around
      // them, so that the server stays up for the next message.
      detail::logFailure(log, method, detail::currentException());
    }
    // Returning here, even after a caught exception, stops the scan at the first match.
    return;
  }
}

}  // namespace cw::app
