// Cursor words, code fences and document ends, all counted in bytes.
#include "server/cw/text.h"

namespace cw::server {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

namespace {

std::string_view lineAt(std::string_view document, uint32_t line) {
  size_t start = 0;
  for (uint32_t i = 0; i < line; ++i) {
    size_t nl = document.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  size_t nl = document.find('\n', start);
  std::string_view text =
      document.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
  if (nl != std::string_view::npos && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string GetCursorWord(std::string_view document, uint32_t line, uint32_t character) {
  std::string_view text = lineAt(document, line);
  size_t offset = character;
  // A client whose copy of the text disagrees with ours may point past the
  // line's end; there is no word there.
  if (offset > text.size()) return {};
  size_t start = offset;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  size_t end = offset;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  return std::string(text.substr(start, end - start));
}

std::string WrapAsHCLCodeFence(std::string_view text) {
  std::string out = "```hcl\n";
  out.append(text);
  out.append("\n```");
  return out;
}

DocumentEnd GetEndOfDocument(std::string_view document) {
  DocumentEnd end;
  size_t lastStart = 0;
  for (size_t i = 0; i < document.size(); ++i) {
    if (document[i] == '\n') {
      ++end.line;
      lastStart = i + 1;
    }
  }
  end.character = static_cast<uint32_t>(document.size() - lastStart);
  return end;
}

}  // namespace cw::server
