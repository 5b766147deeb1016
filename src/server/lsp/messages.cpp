// Lenient decoding of the received records and JSON forms of the records sent.
#include "server/lsp/messages.h"

#include "support/text.h"

#include <limits>
#include <type_traits>

namespace cw::lsp {
namespace {


// Turns JSON-RPC message bodies into the server's LSP records, and builds the JSON for the records
// it sends. Each Decode parses the body in decodeBody, checks that it is an object, then walks its
// members through the `fields` overload for the record type. Each `fields` overload hands every
// known key to a `value` overload chosen by the field's C++ type, and `value` may recurse into
// `fields` for nested objects. Wrong kinds are noted in a Decoder, which keeps the first mismatch
// (worded with kindName) while decoding carries on. The to_json overloads then write responses and
// notifications, with putResponse adding the envelope members last.
const char* kindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    default:
      return "number";
  }
}

// Collects the first type mismatch; decoding carries on past it so that the handler gets
// every field that could be read.
struct Decoder {
  // Empty until the first mismatch; later mismatches leave it unchanged.
  std::optional<std::string> err;
  // Example: {"uri":5} for a string field gives "json: cannot unmarshal number into field "uri" of
  // type string".
  void mismatch(const Json& v, std::string_view field, std::string_view type) {
    if (err) return;
    err = "json: cannot unmarshal " + std::string(kindName(v)) + " into field \"" +
          std::string(field) + "\" of type " + std::string(type);
  }
};

// Declared here so that the `value` templates below, which call `fields` for nested objects and
// arrays of them, can see every overload.
void fields(Decoder& d, const Json& obj, Position& out);
void fields(Decoder& d, const Json& obj, Range& out);
void fields(Decoder& d, const Json& obj, TextDocumentIdentifier& out);
void fields(Decoder& d, const Json& obj, TextDocumentPositionParams& out);
void fields(Decoder& d, const Json& obj, ClientInfo& out);
void fields(Decoder& d, const Json& obj, GeneralClientCapabilities& out);
void fields(Decoder& d, const Json& obj, ClientCapabilities& out);
void fields(Decoder& d, const Json& obj, InitializeParams& out);
void fields(Decoder& d, const Json& obj, TextDocumentItem& out);
void fields(Decoder& d, const Json& obj, DidOpenTextDocumentParams& out);
void fields(Decoder& d, const Json& obj, VersionedTextDocumentIdentifier& out);
void fields(Decoder& d, const Json& obj, TextDocumentContentChangeEvent& out);
void fields(Decoder& d, const Json& obj, DidChangeTextDocumentParams& out);
void fields(Decoder& d, const Json& obj, CompletionContext& out);
void fields(Decoder& d, const Json& obj, CompletionParams& out);
void fields(Decoder& d, const Json& obj, FormattingOptions& out);
void fields(Decoder& d, const Json& obj, DocumentFormattingParams& out);
void fields(Decoder& d, const Json& obj, ReferenceContext& out);
void fields(Decoder& d, const Json& obj, ReferenceParams& out);
void fields(Decoder& d, const Json& obj, RenameParams& out);

// A null value leaves `out` as it was, so a null field keeps its default. A mismatch also leaves
// `out` unchanged.
void value(Decoder& d, const Json& v, std::string& out, std::string_view field) {
  if (v.is_null()) return;
  if (!v.is_string()) return d.mismatch(v, field, "string");
  out = v.get_ref<const std::string&>();
}

// Same rules as the string overload: null and wrong kinds both leave `out` untouched.
void value(Decoder& d, const Json& v, bool& out, std::string_view field) {
  if (v.is_null()) return;
  if (!v.is_boolean()) return d.mismatch(v, field, "bool");
  out = v.get<bool>();
}

// Only uint32_t and int32_t get their own names in messages; every other integral type is reported
// as "int64".
template <class Int>
requires std::is_integral_v<Int>
void value(Decoder& d, const Json& v, Int& out, std::string_view field) {
  constexpr const char* type = std::is_same_v<Int, uint32_t>  ? "uint32"
                               : std::is_same_v<Int, int32_t> ? "int32"
                                                              : "int64";
  if (v.is_null()) return;
  // Only integer literals fit an integer field: 1.0 and 1e2 are rejected like "1".
  if (v.is_number_unsigned()) {
    auto n = v.get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
      return d.mismatch(v, field, type);
    out = static_cast<Int>(n);
    return;
  }
  // Non-negative literals were taken by the branch above, so `n` is negative here. For a uint32_t
  // field the minimum is 0, so -1 is rejected. The upper-bound test is skipped when Int is as wide
  // as int64_t, since `n` cannot exceed it.
  if (v.is_number_integer()) {
    auto n = v.get<int64_t>();
    if (n < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
        (std::numeric_limits<Int>::max() < std::numeric_limits<int64_t>::max() &&
         n > static_cast<int64_t>(std::numeric_limits<Int>::max()))) {
      return d.mismatch(v, field, type);
    }
    out = static_cast<Int>(n);
    return;
  }
  // Floating-point numbers, strings, booleans, arrays and objects all end here.
  d.mismatch(v, field, type);
}

// An id is kept as written when it is a number or a string. Any other value is not an id
// JSON-RPC allows; it is kept as null, so that the answer still goes out, with a null id.
void value(Decoder& d, const Json& v, std::optional<RequestId>& out, std::string_view field) {
  // A null id is stored the same way as a number or a string, and it raises no mismatch.
  if (v.is_number() || v.is_string() || v.is_null()) {
    out = v;
    return;
  }
  out = nullptr;
  d.mismatch(v, field, "number or string");
}

// Nested records are filled on top of whatever `out` already holds, so keys missing from the
// object keep their earlier values. A null value leaves the record untouched.
template <class T>
requires std::is_class_v<T>
void value(Decoder& d, const Json& v, T& out, std::string_view field) {
  if (v.is_null()) return;
  if (!v.is_object()) return d.mismatch(v, field, "object");
  fields(d, v, out);
}

// A null value empties the optional. An object fills the existing value in place, or a fresh
// default one if the optional was empty. Any other kind, a string included, is a mismatch.
template <class T>
void value(Decoder& d, const Json& v, std::optional<T>& out, std::string_view field) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  if (!v.is_object()) return d.mismatch(v, field, "object");
  if (!out) out.emplace();
  fields(d, v, *out);
}

// A non-array value is a mismatch and keeps the old elements. An array replaces them all. An
// element that fails still stays in place, partly default. Example: [{"text":"a"},5] gives two
// elements, and the second raises "cannot unmarshal number into field "contentChanges" of type
// object".
template <class T>
void value(Decoder& d, const Json& v, std::vector<T>& out, std::string_view field) {
  if (v.is_null()) {
    out.clear();
    return;
  }
  if (!v.is_array()) return d.mismatch(v, field, "array");
  out.clear();
  out.reserve(v.size());
  for (const auto& element : v) {
    out.emplace_back();
    value(d, element, out.back(), field);
  }
}

// Visits each member of `obj` in document order, so that the last of several keys that
// name the same field is the one that stays.
template <class F>
void eachMember(const Json& obj, F&& f) {
  // The key view points into `obj` and is valid only during the callback.
  for (auto it = obj.begin(); it != obj.end(); ++it) f(std::string_view(it.key()), it.value());
}

void fields(Decoder& d, const Json& obj, Position& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    // Keys are matched with EqualFoldASCII. A key that matches no branch is skipped without error.
    if (EqualFoldASCII(k, "line"))
      value(d, v, out.line, "line");
    else if (EqualFoldASCII(k, "character"))
      value(d, v, out.character, "character");
  });
}

void fields(Decoder& d, const Json& obj, Range& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "start"))
      value(d, v, out.start, "start");
    else if (EqualFoldASCII(k, "end"))
      value(d, v, out.end, "end");
  });
}

void fields(Decoder& d, const Json& obj, TextDocumentIdentifier& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "uri")) value(d, v, out.uri, "uri");
  });
}

void fields(Decoder& d, const Json& obj, TextDocumentPositionParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "position"))
      value(d, v, out.position, "position");
  });
}

void fields(Decoder& d, const Json& obj, ClientInfo& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "name"))
      value(d, v, out.name, "name");
    else if (EqualFoldASCII(k, "version"))
      value(d, v, out.version, "version");
  });
}

void fields(Decoder& d, const Json& obj, GeneralClientCapabilities& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "positionEncodings")) value(d, v, out.positionEncodings, "positionEncodings");
  });
}

void fields(Decoder& d, const Json& obj, ClientCapabilities& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "general")) value(d, v, out.general, "general");
  });
}

void fields(Decoder& d, const Json& obj, InitializeParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "clientInfo"))
      value(d, v, out.clientInfo, "clientInfo");
    else if (EqualFoldASCII(k, "capabilities"))
      value(d, v, out.capabilities, "capabilities");
  });
}

void fields(Decoder& d, const Json& obj, TextDocumentItem& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "uri"))
      value(d, v, out.uri, "uri");
    else if (EqualFoldASCII(k, "languageId"))
      value(d, v, out.languageId, "languageId");
    else if (EqualFoldASCII(k, "version"))
      value(d, v, out.version, "version");
    else if (EqualFoldASCII(k, "text"))
      value(d, v, out.text, "text");
  });
}

void fields(Decoder& d, const Json& obj, DidOpenTextDocumentParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument")) value(d, v, out.textDocument, "textDocument");
  });
}

void fields(Decoder& d, const Json& obj, VersionedTextDocumentIdentifier& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "uri"))
      value(d, v, out.uri, "uri");
    else if (EqualFoldASCII(k, "version"))
      value(d, v, out.version, "version");
  });
}

// An absent "range" leaves the optional as it was. A null one empties it.
void fields(Decoder& d, const Json& obj, TextDocumentContentChangeEvent& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "range"))
      value(d, v, out.range, "range");
    else if (EqualFoldASCII(k, "rangeLength"))
      value(d, v, out.rangeLength, "rangeLength");
    else if (EqualFoldASCII(k, "text"))
      value(d, v, out.text, "text");
  });
}

void fields(Decoder& d, const Json& obj, DidChangeTextDocumentParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "contentChanges"))
      value(d, v, out.contentChanges, "contentChanges");
  });
}

void fields(Decoder& d, const Json& obj, CompletionContext& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "triggerKind"))
      value(d, v, out.triggerKind, "triggerKind");
    else if (EqualFoldASCII(k, "triggerCharacter"))
      value(d, v, out.triggerCharacter, "triggerCharacter");
  });
}

void fields(Decoder& d, const Json& obj, CompletionParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "position"))
      value(d, v, out.position, "position");
    else if (EqualFoldASCII(k, "context"))
      value(d, v, out.context, "context");
  });
}

void fields(Decoder& d, const Json& obj, FormattingOptions& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "tabSize"))
      value(d, v, out.tabSize, "tabSize");
    else if (EqualFoldASCII(k, "insertSpaces"))
      value(d, v, out.insertSpaces, "insertSpaces");
  });
}

void fields(Decoder& d, const Json& obj, DocumentFormattingParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "options"))
      value(d, v, out.options, "options");
  });
}

void fields(Decoder& d, const Json& obj, ReferenceContext& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "includeDeclaration"))
      value(d, v, out.includeDeclaration, "includeDeclaration");
  });
}

void fields(Decoder& d, const Json& obj, ReferenceParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "position"))
      value(d, v, out.position, "position");
    else if (EqualFoldASCII(k, "context"))
      value(d, v, out.context, "context");
  });
}

void fields(Decoder& d, const Json& obj, RenameParams& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "textDocument"))
      value(d, v, out.textDocument, "textDocument");
    else if (EqualFoldASCII(k, "position"))
      value(d, v, out.position, "position");
    else if (EqualFoldASCII(k, "newName"))
      value(d, v, out.newName, "newName");
  });
}

// Shared by every request record: the envelope members, then "params" decoded by the record's own
// params type. Any other member is ignored.
template <class Record>
void requestFields(Decoder& d, const Json& obj, Record& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "jsonrpc"))
      value(d, v, out.jsonrpc, "jsonrpc");
    else if (EqualFoldASCII(k, "method"))
      value(d, v, out.method, "method");
    else if (EqualFoldASCII(k, "id"))
      value(d, v, out.id, "id");
    else if (EqualFoldASCII(k, "params"))
      value(d, v, out.params, "params");
  });
}

// Notifications have no id, so an "id" member is ignored here like any unknown key.
template <class Record>
void notificationFields(Decoder& d, const Json& obj, Record& out) {
  eachMember(obj, [&](std::string_view k, const Json& v) {
    if (EqualFoldASCII(k, "jsonrpc"))
      value(d, v, out.jsonrpc, "jsonrpc");
    else if (EqualFoldASCII(k, "method"))
      value(d, v, out.method, "method");
    else if (EqualFoldASCII(k, "params"))
      value(d, v, out.params, "params");
  });
}

// An empty Error means the body decoded without a mismatch.
Error asError(const std::optional<std::string>& problem) {
  return problem ? Error::New(*problem) : Error();
}

// Any exception from parsing or decoding becomes an Error carrying its text. A body of JSON null
// returns no error and leaves `out` untouched. Example: the body "[1]" gives "json: cannot
// unmarshal array into field "(message)" of type object".
template <class Record, class Fill>
Error decodeBody(std::string_view body, Record& out, Fill fill) {
  try {
    Json j = Json::parse(body);
    // A null body is not treated as a failure: `out` keeps its defaults.
    if (j.is_null()) return Error();
    Decoder d;
    if (!j.is_object()) {
      d.mismatch(j, "(message)", "object");
      return asError(d.err);
    }
    fill(d, j, out);
    return asError(d.err);
  } catch (const std::exception& e) {
    return Error::New(e.what());
  }
}

}  // namespace

// Defines Decode for a record with an id and params. The notification macro below differs only in
// skipping the id.
#define CW_LSP_DECODE_REQUEST(Record)                                                        \
  Error Decode(std::string_view body, Record& out) {                                         \
    return decodeBody(body, out,                                                             \
                      [](Decoder& d, const Json& j, Record& r) { requestFields(d, j, r); }); \
  }
#define CW_LSP_DECODE_NOTIFICATION(Record)                                                        \
  Error Decode(std::string_view body, Record& out) {                                              \
    return decodeBody(body, out,                                                                  \
                      [](Decoder& d, const Json& j, Record& r) { notificationFields(d, j, r); }); \
  }

// Reads only the envelope; a "params" member is never visited here.
Error Decode(std::string_view body, Request& out) {
  return decodeBody(body, out, [](Decoder& d, const Json& j, Request& r) {
    eachMember(j, [&](std::string_view k, const Json& v) {
      if (EqualFoldASCII(k, "jsonrpc"))
        value(d, v, r.jsonrpc, "jsonrpc");
      else if (EqualFoldASCII(k, "method"))
        value(d, v, r.method, "method");
      else if (EqualFoldASCII(k, "id"))
        value(d, v, r.id, "id");
    });
  });
}

CW_LSP_DECODE_REQUEST(InitializeRequest)
CW_LSP_DECODE_NOTIFICATION(DidOpenTextDocumentNotification)
CW_LSP_DECODE_NOTIFICATION(DidChangeTextDocumentNotification)
CW_LSP_DECODE_REQUEST(HoverRequest)
CW_LSP_DECODE_REQUEST(DefinitionRequest)
CW_LSP_DECODE_REQUEST(CompletionRequest)
CW_LSP_DECODE_REQUEST(FormatRequest)
CW_LSP_DECODE_REQUEST(ReferencesRequest)
CW_LSP_DECODE_REQUEST(PrepareRenameRequest)
CW_LSP_DECODE_REQUEST(RenameRequest)

#undef CW_LSP_DECODE_REQUEST
#undef CW_LSP_DECODE_NOTIFICATION

InitializeResponse NewInitializeResponse(const RequestId& id, PositionEncoding encoding) {
  // The response is built around the id of the request it answers.
  InitializeResponse r;
  r.response = ResponseTo(id);
  // The encoding is written only when it is not UTF-16; for UTF-16 the field stays unset and
  // to_json leaves it out.
  if (encoding != PositionEncoding::Utf16) {
    r.result.capabilities.positionEncoding = std::string(EncodingName(encoding));
  }
  r.result.capabilities.textDocumentSync = 1;  // every change carries the full text
  r.result.capabilities.hoverProvider = true;
  r.result.capabilities.definitionProvider = true;
  r.result.capabilities.referencesProvider = true;
  r.result.capabilities.documentFormattingProvider = true;
  r.result.capabilities.renameProvider.prepareProvider = true;
  // Name and version reported to the client in the initialize result.
  r.result.serverInfo = {"copperwick-ls", "0.1.0"};
  return r;
}

namespace {

// Writes the members of a response envelope into `j`, keeping the order of earlier members.
void putResponse(Json& j, const Response& r) {
  // Called after the result is set, so id and jsonrpc are added after the members already in `j`.
  j["id"] = r.id;
  j["jsonrpc"] = r.jsonrpc;
}

// An empty optional becomes JSON null rather than a missing member.
template <class T>
Json nullableJson(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

void to_json(Json& j, const Response& v) {
  j = Json::object();
  putResponse(j, v);
}

void to_json(Json& j, const Notification& v) {
  j = Json::object();
  j["jsonrpc"] = v.jsonrpc;
  j["method"] = v.method;
}

// completionProvider is always sent as an empty object; no field of the capabilities controls it.
void to_json(Json& j, const InitializeResponse& v) {
  const ServerCapabilities& c = v.result.capabilities;
  Json caps = Json::object();
  if (c.positionEncoding) caps["positionEncoding"] = *c.positionEncoding;
  caps["textDocumentSync"] = c.textDocumentSync;
  caps["completionProvider"] = Json::object();
  caps["hoverProvider"] = c.hoverProvider;
  caps["definitionProvider"] = c.definitionProvider;
  caps["referencesProvider"] = c.referencesProvider;
  caps["documentFormattingProvider"] = c.documentFormattingProvider;
  caps["renameProvider"] = Json{{"prepareProvider", c.renameProvider.prepareProvider}};
  Json result = Json::object();
  result["capabilities"] = std::move(caps);
  result["serverInfo"] =
      Json{{"name", v.result.serverInfo.name}, {"version", v.result.serverInfo.version}};
  j = Json::object();
  // The result goes in first, so putResponse appends id and jsonrpc after it.
  j["result"] = std::move(result);
  putResponse(j, v.response);
}

// Starts from the notification envelope (jsonrpc and method), then adds params.
void to_json(Json& j, const PublishDiagnosticsNotification& v) {
  j = v.notification;
  Json params = Json::object();
  params["uri"] = v.params.uri;
  // Created before the loop so that no diagnostics are still sent as [] rather than null.
  params["diagnostics"] = Json::array();
  for (const auto& d : v.params.diagnostics) params["diagnostics"].push_back(d);
  j["params"] = std::move(params);
}

void to_json(Json& j, const HoverResponse& v) {
  j = v.response;
  j["result"] = v.result;
}

void to_json(Json& j, const DefinitionResponse& v) {
  j = v.response;
  j["result"] = v.result;
}

// An empty list is sent as [], never null.
void to_json(Json& j, const CompletionResponse& v) {
  j = v.response;
  Json items = Json::array();
  for (const auto& item : v.result) items.push_back(item);
  j["result"] = std::move(items);
}

// Edits are sent as an array in order; no edits gives [].
void to_json(Json& j, const FormatResponse& v) {
  j = v.response;
  Json edits = Json::array();
  for (const auto& e : v.result) edits.push_back(e);
  j["result"] = std::move(edits);
}

// An empty optional sends "result": null, while a present but empty list sends [].
void to_json(Json& j, const ReferencesResponse& v) {
  j = v.response;
  if (!v.result) {
    j["result"] = nullptr;
    return;
  }
  Json locations = Json::array();
  for (const auto& l : *v.result) locations.push_back(l);
  j["result"] = std::move(locations);
}

// Result first, then the envelope, the same member order as the initialize response.
void to_json(Json& j, const PrepareRenameResponse& v) {
  j = Json::object();
  j["result"] = nullableJson(v.result);
  putResponse(j, v.response);
}

// An empty result is sent as null.
void to_json(Json& j, const RenameResponse& v) {
  j = Json::object();
  j["result"] = nullableJson(v.result);
  putResponse(j, v.response);
}

// Result is always null, whatever request this answers.
void to_json(Json& j, const NullResponse& v) {
  j = v.response;
  j["result"] = nullptr;
}

// A missing range is written as null, and rangeLength and text are always written.
void to_json(Json& j, const TextDocumentContentChangeEvent& v) {
  j = Json::object();
  j["range"] = nullableJson(v.range);
  j["rangeLength"] = v.rangeLength;
  j["text"] = v.text;
}

}  // namespace cw::lsp
