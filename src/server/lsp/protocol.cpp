// JSON forms of the shared protocol types.
#include "server/lsp/protocol.h"

namespace cw::lsp {

// Json is ordered_json, so members come out in the order they are assigned here. Assigning a fresh
// object first drops whatever `j` held before.
void to_json(Json& j, const Position& v) {
  j = Json::object();
  j["line"] = v.line;
  j["character"] = v.character;
}

void to_json(Json& j, const Range& v) {
  j = Json::object();
  j["start"] = v.start;
  j["end"] = v.end;
}

void to_json(Json& j, const Location& v) {
  j = Json::object();
  j["uri"] = v.uri;
  j["range"] = v.range;
}

void to_json(Json& j, const TextEdit& v) {
  j = Json::object();
  j["range"] = v.range;
  j["newText"] = v.newText;
}

// An empty map leaves the object as {} without a "changes" key. std::map iteration writes the URIs
// sorted, and each edit list goes through the TextEdit form.
void to_json(Json& j, const WorkspaceEdit& v) {
  j = Json::object();
  if (!v.changes.empty()) {
    Json changes = Json::object();
    for (const auto& [uri, edits] : v.changes) changes[uri] = edits;
    j["changes"] = std::move(changes);
  }
}

void to_json(Json& j, const MarkupContent& v) {
  j = Json::object();
  j["kind"] = v.kind;
  j["value"] = v.value;
}

// A kind or insertTextFormat of 0 and an unset documentation or textEdit are left out, so only
// `label` is certain to appear.
void to_json(Json& j, const CompletionItem& v) {
  j = Json::object();
  j["label"] = v.label;
  if (v.kind != 0) j["kind"] = v.kind;
  if (v.documentation) j["documentation"] = *v.documentation;
  if (v.insertTextFormat != 0) j["insertTextFormat"] = v.insertTextFormat;
  if (v.textEdit) j["textEdit"] = *v.textEdit;
}

// Only `range` and `message` are always written.
void to_json(Json& j, const Diagnostic& v) {
  j = Json::object();
  j["range"] = v.range;
  if (v.severity != 0) j["severity"] = v.severity;
  if (!v.source.empty()) j["source"] = v.source;
  j["message"] = v.message;
}

void to_json(Json& j, const HoverResult& v) {
  j = Json::object();
  j["contents"] = v.contents;
}

void to_json(Json& j, const PrepareRenameResult& v) {
  j = Json::object();
  j["placeholder"] = v.placeholder;
  j["range"] = v.range;
}

}  // namespace cw::lsp
