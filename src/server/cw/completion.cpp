// Completion items from the fixed tables, filtered by the cursor word.
#include "server/cw/completion.h"

#include <span>
#include <string>

#include "server/cw/completion_items.h"
#include "server/cw/text.h"

namespace cw::server {

namespace {

// Each table entry becomes one item, in table order. Its documentation is markdown: the label as a
// heading, then the entry's sentence, e.g. "# locals" followed by the locals description.
std::vector<lsp::CompletionItem> itemsFor(std::span<const CompletionEntry> table,
                                          lsp::Position position) {
  std::vector<lsp::CompletionItem> items;
  items.reserve(table.size());
  // The edit starts at character 0, so whatever precedes the cursor on the
  // line (indentation included) is replaced by the snippet.
  const lsp::Range range{lsp::Position{position.line, 0}, position};
  for (const CompletionEntry& e : table) {
    lsp::CompletionItem item;
    item.label = std::string(e.label);
    item.kind = e.kind;
    item.documentation = lsp::MarkupContent{
        lsp::kMarkdown, "# " + std::string(e.label) + "\n" + std::string(e.sentence)};
    // Snippet format makes the client expand `${1}` and `${1:default}` in the edit text as tab
    // stops.
    item.insertTextFormat = lsp::insert_text_format::kSnippet;
    item.textEdit = lsp::TextEdit{range, std::string(e.snippet)};
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

std::vector<lsp::CompletionItem> NewUnitCompletions(lsp::Position position) {
  return itemsFor(UnitCompletionEntries(), position);
}

std::vector<lsp::CompletionItem> NewStackCompletions(lsp::Position position) {
  return itemsFor(StackCompletionEntries(), position);
}

std::vector<lsp::CompletionItem> GetCompletions(const Store& store, lsp::Position position) {
  std::vector<lsp::CompletionItem> candidates;
  // Any other file type, values files included, returns no items before the document is read for a
  // word.
  switch (store.fileType) {
    case FileType::Unit:
      candidates = NewUnitCompletions(position);
      break;
    case FileType::Stack:
      candidates = NewStackCompletions(position);
      break;
    default:
      return {};
  }
  // Filtering runs after every item is built. For the unit table, the word "loc" keeps only
  // "locals", and "de" keeps "dependency" and "dependencies".
  const std::string word = GetCursorWord(store.document, position.line, position.character);
  std::vector<lsp::CompletionItem> kept;
  for (lsp::CompletionItem& item : candidates) {
    // Items are moved out of `candidates`, which is not read again.
    if (item.label.starts_with(word)) kept.push_back(std::move(item));
  }
  return kept;
}

}  // namespace cw::server
