// Checks of the feature answers against the text the server was given.
#include "answer_checks.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "server/cw/completion_items.h"

namespace cw::fuzz {

// The property name goes to standard error before the abort, so a reproducer's output says which
// property broke.
void Require(bool ok, const char* property) {
  if (ok) return;
  std::fprintf(stderr, "server_features: property broken: %s\n", property);
  std::abort();
}

// lines is built over the member text, not the parameter, so an unstored document measures as one
// empty line. This relies on text being declared before lines.
CheckedDocument::CheckedDocument(std::string_view text, bool stored, std::string requestUri,
                                 std::string documentUri, server::FileType kind,
                                 lsp::PositionEncoding encoding)
    : text(stored ? text : std::string_view()),
      lines(this->text, encoding),
      stored(stored),
      requestUri(std::move(requestUri)),
      documentUri(std::move(documentUri)),
      kind(kind) {}

// Unit files and files of unknown kind get symbol answers, and only when stored.
bool CheckedDocument::HasSymbols() const {
  return stored && (kind == server::FileType::Unit || kind == server::FileType::Unknown);
}

namespace {

// A name HCL accepts for an attribute, which is what rename accepts as a new name.
bool isValidIdentifier(std::string_view name) {
  // The first character must be a letter or underscore, and later characters may also be digits or
  // hyphens. For example, "a-1" is accepted, while "1a" and "" are not.
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name.substr(1)) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return false;
  }
  return true;
}

// The dot counts as a word byte, so "foo.bar" forms a single word.
bool isWordByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

// The word completion filters by: word bytes on both sides of the cursor (taken at the start
// of the character it is in), nothing when the cursor is past its line's end.
std::string_view cursorWord(const CheckedDocument& doc, lsp::Position pos) {
  // Snap moves the cursor to the start of the character it falls inside. OffsetOf then fails only
  // when the cursor is beyond its line's end or below the last line, which gives the empty word.
  const std::optional<size_t> at = doc.lines.OffsetOf(doc.lines.Snap(pos));
  if (!at) return {};
  const size_t lineStart = doc.lines.LineStart(pos.line);
  const size_t lineEnd = doc.lines.LineEnd(pos.line);
  // The word extends in both directions without crossing the line. For example, with the cursor
  // between "na" and "me" in "x res.name y", the word is "res.name", not the prefix "res.na".
  size_t start = *at;
  while (start > lineStart && isWordByte(doc.text[start - 1])) --start;
  size_t end = *at;
  while (end < lineEnd && isWordByte(doc.text[end])) ++end;
  return doc.text.substr(start, end - start);
}

// A symbol's range: one line, not empty, inside the text, covering exactly `name`.
void requireNameRange(const CheckedDocument& doc, const lsp::Range& range, std::string_view name,
                      const char* property) {
  // Slice is empty when either end falls off a character boundary or the start comes after the
  // end; such a range fails the check.
  const std::optional<std::string_view> covered = doc.lines.Slice(range);
  // Requiring a single line excludes a range that happens to cover the name's text across a line
  // break.
  if (range.start.line == range.end.line && covered && *covered == name) return;
  // The range and what it covers are what a reproducer's reader needs first.
  std::fprintf(stderr, "server_features: range %u:%u-%u:%u covers \"%.*s\", name \"%.*s\"\n",
               range.start.line, range.start.character, range.end.line, range.end.character,
               covered ? static_cast<int>(covered->size()) : 0, covered ? covered->data() : "",
               static_cast<int>(name.size()), name.data());
  Require(false, property);
}

}  // namespace

// The id and the protocol version must both match, whatever the feature.
void CheckEnvelope(const lsp::Response& response, int64_t id) {
  Require(response.id == id && response.jsonrpc == "2.0", "answer carries the request's id");
}

// Kinds other than Unit and Stack, and unstored documents, leave the table empty, so their answer
// must be empty too.
void CheckCompletion(const CheckedDocument& doc, lsp::Position pos,
                     const lsp::CompletionResponse& answer) {
  std::span<const server::CompletionEntry> table;
  if (doc.stored && doc.kind == server::FileType::Unit) table = server::UnitCompletionEntries();
  if (doc.stored && doc.kind == server::FileType::Stack) table = server::StackCompletionEntries();
  const std::string_view word = cursorWord(doc, pos);
  // next walks the answer in step with the table, so the answer must be exactly the matching
  // entries in table order, with nothing extra and nothing skipped.
  size_t next = 0;
  for (const server::CompletionEntry& entry : table) {
    // An empty word is a prefix of every label, so then every entry must be offered.
    if (!entry.label.starts_with(word)) continue;
    Require(next < answer.result.size(), "completion offers every entry matching the word");
    const lsp::CompletionItem& item = answer.result[next++];
    Require(item.label == entry.label, "completion keeps its table's order");
    Require(item.textEdit.has_value(), "completion item has an edit");
    const lsp::Range& range = item.textEdit->range;
    // Each edit starts at column 0 of the cursor's line.
    Require(range.start == lsp::Position{pos.line, 0} && range.end.line == pos.line,
            "completion edit replaces its line up to the cursor");
    const lsp::Position cursor = doc.lines.Snap(pos);
    // There are three cases. A line below the document keeps the requested position as the end. A
    // cursor inside the line ends at its snapped boundary. A cursor past the line end stays past
    // it; for example, on line "ab" at character 5, Snap leaves the position alone, OffsetOf
    // fails, and the end must exceed 2.
    if (pos.line > doc.lines.LastLine()) {
      Require(range.end == pos, "completion edit below the document ends at the cursor");
    } else if (doc.lines.OffsetOf(cursor)) {
      Require(range.end == cursor && doc.lines.Contains(range),
              "completion edit ends at the cursor, on a character boundary");
    } else {
      Require(range.end.character > doc.lines.LineLength(pos.line),
              "completion edit past the line's end stays past it");
    }
  }
  Require(next == answer.result.size(), "completion offers only entries matching the word");
}

// A stored document gets exactly one edit, from 0:0 to the end of its last line, which must apply.
void CheckFormatting(const CheckedDocument& doc, const lsp::FormatResponse& answer) {
  if (!doc.stored) {
    Require(answer.result.empty(), "formatting an unknown document edits nothing");
    return;
  }
  Require(answer.result.size() == 1, "formatting answers one edit");
  const lsp::Range& range = answer.result[0].range;
  // The length is counted in the client's units, so a four-byte character counts as 2 under
  // UTF-16.
  const lsp::Position end{doc.lines.LastLine(), doc.lines.LineLength(doc.lines.LastLine())};
  Require(range.start == lsp::Position{} && range.end == end,
          "formatting edit spans the whole document");
  Require(doc.lines.Apply(answer.result).has_value(), "formatting edit applies");
}

// Hover over a stored document is not constrained here.
void CheckHover(const CheckedDocument& doc, const lsp::HoverResponse& answer) {
  if (doc.stored) return;
  Require(answer.result.contents.value.empty(), "hover over an unknown document shows nothing");
}

// Prepare-rename defines the local under the cursor, and references, definition and rename are
// each checked against it.
void CheckSymbols(const CheckedDocument& doc, lsp::Position pos, const SymbolAnswers& answers) {
  const std::optional<lsp::PrepareRenameResult>& prepare = answers.prepareRename.result;
  const std::optional<std::vector<lsp::Location>>& all = answers.referencesWithDeclaration.result;
  const std::optional<std::vector<lsp::Location>>& uses =
      answers.referencesWithoutDeclaration.result;
  const std::optional<lsp::WorkspaceEdit>& rename = answers.rename.result;

  // Outside those documents, all four symbol answers must be absent.
  if (!doc.HasSymbols()) {
    Require(!prepare && !all && !uses && !rename, "no symbol answers outside unit and plain files");
  }

  // The local under the cursor.
  if (prepare) {
    requireNameRange(doc, prepare->range, prepare->placeholder,
                     "prepare-rename range covers the placeholder");
  }

  // References: some exactly when there is a local under the cursor, all of them its name.
  Require(all.has_value() == prepare.has_value(),
          "references found exactly where prepare-rename finds a local");
  // Each reference lies in documentUri, covers the placeholder exactly, and starts no earlier than
  // the previous one.
  if (all) {
    Require(!all->empty(), "references are null rather than empty");
    for (size_t i = 0; i < all->size(); ++i) {
      const lsp::Location& loc = (*all)[i];
      Require(loc.uri == doc.documentUri, "references stay in the document");
      requireNameRange(doc, loc.range, prepare->placeholder, "reference range covers the name");
      if (i > 0) {
        const lsp::Position& prev = (*all)[i - 1].range.start;
        const lsp::Position& cur = loc.range.start;
        Require(prev.line < cur.line || (prev.line == cur.line && prev.character <= cur.character),
                "references in document order");
      }
    }
  }
  // Walking all while advancing j on each match proves uses is a subsequence. For example, all [d,
  // r1, r2] and uses [r1, r2] reach j = 2.
  if (uses) {
    Require(all && !uses->empty(), "references without the declaration are a non-empty subset");
    // The subtraction is unsigned, so if uses were longer than all it would wrap to a huge value
    // and fail this check as well.
    Require(all->size() - uses->size() <= 1, "at most the declaration is left out");
    size_t j = 0;
    for (const lsp::Location& loc : *all) {
      if (j < uses->size() && (*uses)[j] == loc) ++j;
    }
    Require(j == uses->size(), "references without the declaration are a subset, in order");
  } else if (all) {
    Require(all->size() == 1, "only a lone declaration leaves no references without it");
  }

  // Definition: the empty answer echoes the request; a found one is the local's declaration.
  const lsp::Location& def = answers.definition.result;
  // An empty answer echoes the request: the request URI and a zero-width range at pos.
  const bool emptyDefinition = def.uri == doc.requestUri && def.range == lsp::Range{pos, pos};
  if (!emptyDefinition) {
    Require(doc.HasSymbols() && prepare.has_value(), "definition found only for a local");
    Require(def.uri == doc.documentUri, "definition stays in the document");
    requireNameRange(doc, def.range, prepare->placeholder, "definition range covers the name");
    bool listed = false;
    // all is present here, because prepare is required above and all exists exactly when prepare
    // does.
    for (const lsp::Location& loc : *all) listed = listed || loc == def;
    Require(listed, "definition is one of the references");
  }

  // Rename: the edits replace exactly the references, in the document alone.
  if (!prepare || !isValidIdentifier(answers.newName)) {
    Require(!rename, "rename refused without a local or with an invalid name");
    return;
  }
  Require(rename.has_value(), "rename of a local to a valid name answers edits");
  Require(rename->changes.size() == 1 && rename->changes.begin()->first == doc.documentUri,
          "rename edits only the document itself");
  const std::vector<lsp::TextEdit>& edits = rename->changes.begin()->second;
  // Edits are matched to references index by index, so they must come in the same document order.
  Require(edits.size() == all->size(), "rename edits every reference");
  for (size_t i = 0; i < edits.size(); ++i) {
    Require(edits[i].range == (*all)[i].range && edits[i].newText == answers.newName,
            "rename edit puts the new name over a reference");
  }
  // Apply refuses edits that overlap or fall off character boundaries.
  Require(doc.lines.Apply(edits).has_value(), "rename edits apply without overlapping");
}

}  // namespace cw::fuzz
