// JSON-RPC envelopes and the request, response and notification records of the handled methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/lsp/protocol.h"

namespace cw::lsp {

// ---- Envelopes -------------------------------------------------------------------------------

// Incoming request envelope. A body without an "id" reads as id 0.
struct Request {
  std::string jsonrpc;
  std::string method;
  int64_t id = 0;
};

// Outgoing response envelope; `id` is left out of the JSON only when absent, which no
// response of this server is.
struct Response {
  std::optional<int64_t> id;
  std::string jsonrpc = "2.0";
};

// Envelope of a message without an id, in either direction.
struct Notification {
  std::string jsonrpc;
  std::string method;
};

// Convenience for the response part of an answer to request `id`.
inline Response ResponseTo(int64_t id) { return Response{id, "2.0"}; }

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

// Only the client's name and version are read; everything else is ignored.
struct InitializeParams {
  std::optional<ClientInfo> clientInfo;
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
// first problem met, or nullopt. Never throws; invalid JSON leaves `out` untouched.
std::optional<std::string> Decode(std::string_view body, InitializeRequest& out);
std::optional<std::string> Decode(std::string_view body, DidOpenTextDocumentNotification& out);
std::optional<std::string> Decode(std::string_view body, DidChangeTextDocumentNotification& out);
std::optional<std::string> Decode(std::string_view body, HoverRequest& out);
std::optional<std::string> Decode(std::string_view body, DefinitionRequest& out);
std::optional<std::string> Decode(std::string_view body, CompletionRequest& out);
std::optional<std::string> Decode(std::string_view body, FormatRequest& out);
std::optional<std::string> Decode(std::string_view body, ReferencesRequest& out);
std::optional<std::string> Decode(std::string_view body, PrepareRenameRequest& out);
std::optional<std::string> Decode(std::string_view body, RenameRequest& out);

// ---- Responses and notifications sent --------------------------------------------------------

struct CompletionOptions {};

struct RenameOptions {
  bool prepareProvider = false;
};

// The capabilities announced, written in this member order.
struct ServerCapabilities {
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
// references, formatting and rename with prepare; server "copperwick-ls" "0.1.0".
InitializeResponse NewInitializeResponse(int64_t id);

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

// Parameter parts that the server logs.
void to_json(Json& j, const TextDocumentContentChangeEvent& v);

}  // namespace cw::lsp
