// JSON-RPC envelopes and the request, response and notification records of the handled methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lsp/position_encoding.h"
#include "server/lsp/protocol.h"
#include "support/error.h"

namespace cw::lsp {

// ---- Envelopes -------------------------------------------------------------------------------

// A request's id exactly as the client wrote it: a number or a string, echoed unchanged in
// the answer so that the client can match the two. Null when the id could not be read (JSON-RPC
// answers such a request with a null id).
using RequestId = Json;

// Incoming request envelope. `id` is nullopt when the body has no "id" member: the message is
// then a notification, which is never answered.
struct Request {
  std::string jsonrpc;
  std::string method;
  std::optional<RequestId> id;
};

// Outgoing response envelope.
struct Response {
  RequestId id;
  std::string jsonrpc = "2.0";
};

// Envelope of a message without an id, in either direction.
struct Notification {
  std::string jsonrpc;
  std::string method;
};

// Convenience for the response part of an answer to request `id`.
inline Response ResponseTo(const RequestId& id) { return Response{id, "2.0"}; }

// ---- Request parameter parts -----------------------------------------------------------------

struct TextDocumentIdentifier {
  std::string uri;
};

struct TextDocumentPositionParams {
  TextDocumentIdentifier textDocument;
  Position position;
};

struct ClientInfo {
  std::string name;
  std::string version;
};

struct GeneralClientCapabilities {
  std::vector<std::string> positionEncodings;  // e.g. "utf-8", "utf-16", in preference order
};

struct ClientCapabilities {
  GeneralClientCapabilities general;
};

// Only the client's name and version and the position encodings it offers are read;
// everything else is ignored.
struct InitializeParams {
  std::optional<ClientInfo> clientInfo;
  ClientCapabilities capabilities;
};

struct TextDocumentItem {
  std::string uri;
  std::string languageId;
  int32_t version = 0;
  std::string text;
};

struct DidOpenTextDocumentParams {
  TextDocumentItem textDocument;
};

struct VersionedTextDocumentIdentifier {
  std::string uri;
  int32_t version = 0;
};

// One entry of a didChange. The server announces whole-document synchronisation, so `text`
// is taken as the complete new document; `range` and `rangeLength` are only logged.
struct TextDocumentContentChangeEvent {
  std::optional<Range> range;
  uint32_t rangeLength = 0;
  std::string text;
};

struct DidChangeTextDocumentParams {
  VersionedTextDocumentIdentifier textDocument;
  std::vector<TextDocumentContentChangeEvent> contentChanges;
};

struct CompletionContext {
  int32_t triggerKind = 0;
  std::string triggerCharacter;
};

struct CompletionParams {
  TextDocumentIdentifier textDocument;
  Position position;
  std::optional<CompletionContext> context;
};

struct FormattingOptions {
  uint32_t tabSize = 0;
  bool insertSpaces = false;
};

struct DocumentFormattingParams {
  TextDocumentIdentifier textDocument;
  FormattingOptions options;
};

struct ReferenceContext {
  bool includeDeclaration = false;
};

struct ReferenceParams {
  TextDocumentIdentifier textDocument;
  Position position;
  ReferenceContext context;
};

struct RenameParams {
  TextDocumentIdentifier textDocument;
  Position position;
  std::string newName;
};

// ---- Requests and notifications received -----------------------------------------------------

struct InitializeRequest : Request {
  InitializeParams params;
};
struct DidOpenTextDocumentNotification : Notification {
  DidOpenTextDocumentParams params;
};
struct DidChangeTextDocumentNotification : Notification {
  DidChangeTextDocumentParams params;
};
struct HoverRequest : Request {
  TextDocumentPositionParams params;
};
struct DefinitionRequest : Request {
  TextDocumentPositionParams params;
};
struct CompletionRequest : Request {
  CompletionParams params;
};
struct FormatRequest : Request {
  DocumentFormattingParams params;
};
struct ReferencesRequest : Request {
  ReferenceParams params;
};
struct PrepareRenameRequest : Request {
  TextDocumentPositionParams params;
};
struct RenameRequest : Request {
  RenameParams params;
};

// Decodes a message body into `out`, leniently: keys match their field names in any letter
// case (the last matching key wins), null leaves a field unchanged, and a value of the wrong
// type leaves its field unchanged while decoding goes on with the other fields. Returns the
// first problem met, or no error. Never throws; invalid JSON leaves `out` untouched.
Error Decode(std::string_view body, Request& out);
Error Decode(std::string_view body, InitializeRequest& out);
Error Decode(std::string_view body, DidOpenTextDocumentNotification& out);
Error Decode(std::string_view body, DidChangeTextDocumentNotification& out);
Error Decode(std::string_view body, HoverRequest& out);
Error Decode(std::string_view body, DefinitionRequest& out);
Error Decode(std::string_view body, CompletionRequest& out);
Error Decode(std::string_view body, FormatRequest& out);
Error Decode(std::string_view body, ReferencesRequest& out);
Error Decode(std::string_view body, PrepareRenameRequest& out);
Error Decode(std::string_view body, RenameRequest& out);

// ---- Responses and notifications sent --------------------------------------------------------

struct CompletionOptions {};

struct RenameOptions {
  bool prepareProvider = false;
};

// The capabilities announced, written in this member order. `positionEncoding` is written
// only when set: clients take its absence as "utf-16".
struct ServerCapabilities {
  std::optional<std::string> positionEncoding;
  int textDocumentSync = 0;
  CompletionOptions completionProvider;
  bool hoverProvider = false;
  bool definitionProvider = false;
  bool referencesProvider = false;
  bool documentFormattingProvider = false;
  RenameOptions renameProvider;
};

struct ServerInfo {
  std::string name;
  std::string version;
};

struct InitializeResult {
  ServerCapabilities capabilities;
  ServerInfo serverInfo;
};

// Written as {"result": ..., "id": ..., "jsonrpc": "2.0"}.
struct InitializeResponse {
  InitializeResult result;
  Response response;
};

// The fixed answer to "initialize": whole-document sync, completion, hover, definition,
// references, formatting and rename with prepare; server "copperwick-ls" "0.1.0". The
// position encoding is announced when it is not the protocol's default, UTF-16.
InitializeResponse NewInitializeResponse(const RequestId& id,
                                         PositionEncoding encoding = PositionEncoding::Utf16);

// Written as {"id", "jsonrpc", "result": null}: the answer to "shutdown".
struct NullResponse {
  Response response;
};

struct PublishDiagnosticsParams {
  std::string uri;
  std::vector<Diagnostic> diagnostics;  // always written as an array, never null
};

// Written as {"jsonrpc": "2.0", "method": "textDocument/publishDiagnostics", "params": ...};
// the document version is never written.
struct PublishDiagnosticsNotification {
  Notification notification{"2.0", "textDocument/publishDiagnostics"};
  PublishDiagnosticsParams params;
};

// The remaining responses are written as {"id", "jsonrpc", "result"} except where noted.
struct HoverResponse {
  Response response;
  HoverResult result;
};

struct DefinitionResponse {
  Response response;
  Location result;
};

// `result` is always an array.
struct CompletionResponse {
  Response response;
  std::vector<CompletionItem> result;
};

// `result` is always an array.
struct FormatResponse {
  Response response;
  std::vector<TextEdit> result;
};

// `result` is null when nullopt, else the array as given.
struct ReferencesResponse {
  Response response;
  std::optional<std::vector<Location>> result;
};

// Written as {"result", "id", "jsonrpc"}; `result` is null when nullopt.
struct PrepareRenameResponse {
  std::optional<PrepareRenameResult> result;
  Response response;
};

// Written as {"result", "id", "jsonrpc"}; `result` is null when nullopt.
struct RenameResponse {
  std::optional<WorkspaceEdit> result;
  Response response;
};

void to_json(Json& j, const Response& v);
void to_json(Json& j, const Notification& v);
void to_json(Json& j, const InitializeResponse& v);
void to_json(Json& j, const PublishDiagnosticsNotification& v);
void to_json(Json& j, const HoverResponse& v);
void to_json(Json& j, const DefinitionResponse& v);
void to_json(Json& j, const CompletionResponse& v);
void to_json(Json& j, const FormatResponse& v);
void to_json(Json& j, const ReferencesResponse& v);
void to_json(Json& j, const PrepareRenameResponse& v);
void to_json(Json& j, const RenameResponse& v);
void to_json(Json& j, const NullResponse& v);

// Parameter parts that the server logs.
void to_json(Json& j, const TextDocumentContentChangeEvent& v);

}  // namespace cw::lsp
