// Language Server Protocol data types shared by every feature, with their JSON forms.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cw::lsp {

using Json = nlohmann::ordered_json;

// Zero-based line and character; `character` is a byte offset into the line.
struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Half-open range: `end` is exclusive.
struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

struct Location {
  std::string uri;
  Range range;
  friend bool operator==(const Location&, const Location&) = default;
};

struct TextEdit {
  Range range;
  std::string newText;
  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// Edits keyed by document URI; written with keys sorted, as a JSON object.
struct WorkspaceEdit {
  std::map<std::string, std::vector<TextEdit>> changes;
  friend bool operator==(const WorkspaceEdit&, const WorkspaceEdit&) = default;
};

inline constexpr const char* kMarkdown = "markdown";

// Text for the editor to render; both members are always written, also when empty.
struct MarkupContent {
  std::string kind;
  std::string value;
  friend bool operator==(const MarkupContent&, const MarkupContent&) = default;
};

namespace completion_kind {
inline constexpr int kField = 5;
inline constexpr int kClass = 7;
}  // namespace completion_kind

namespace insert_text_format {
inline constexpr int kPlainText = 1;
inline constexpr int kSnippet = 2;
}  // namespace insert_text_format

// A completion proposal. Members left at their zero value (0, empty, nullopt) are
// not written, except `label`.
struct CompletionItem {
  std::string label;
  int kind = 0;
  std::optional<MarkupContent> documentation;
  int insertTextFormat = 0;
  std::optional<TextEdit> textEdit;
  friend bool operator==(const CompletionItem&, const CompletionItem&) = default;
};

namespace severity {
inline constexpr int kError = 1;
inline constexpr int kWarning = 2;
}  // namespace severity

// A problem shown in the editor. `severity` 0 and an empty `source` are not written;
// `message` always is.
struct Diagnostic {
  Range range;
  int severity = 0;
  std::string source;
  std::string message;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// Hover answer; `contents` is always written (two empty strings when nothing is shown).
struct HoverResult {
  MarkupContent contents;
  friend bool operator==(const HoverResult&, const HoverResult&) = default;
};

// Answer of prepareRename: the name to edit and where it stands. Written as
// {"placeholder": ..., "range": ...}.
struct PrepareRenameResult {
  std::string placeholder;
  Range range;
  friend bool operator==(const PrepareRenameResult&, const PrepareRenameResult&) = default;
};

void to_json(Json& j, const Position& v);
void to_json(Json& j, const Range& v);
void to_json(Json& j, const Location& v);
void to_json(Json& j, const TextEdit& v);
void to_json(Json& j, const WorkspaceEdit& v);
void to_json(Json& j, const MarkupContent& v);
void to_json(Json& j, const CompletionItem& v);
void to_json(Json& j, const Diagnostic& v);
void to_json(Json& j, const HoverResult& v);
void to_json(Json& j, const PrepareRenameResult& v);

}  // namespace cw::lsp
