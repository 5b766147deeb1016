// Text helpers of the language features: the word under the cursor, code
// fences, the end of a document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw::server {

// True for the bytes a cursor word is made of: ASCII letters, digits, '_'
// and '.'. Hyphens and non-ASCII bytes are not word bytes.
bool IsWordChar(char c);

// The word under (or directly before) the cursor at zero-based `line` and
// byte offset `character` of that line. Lines end at "\n"; a "\r" before it
// is not part of the line. A line past the end of the document is empty; an
// offset past the end of its line gives the empty word.
std::string GetCursorWord(std::string_view document, uint32_t line, uint32_t character);

// A Markdown code fence of HCL around text: "```hcl\n" text "\n```".
std::string WrapAsHCLCodeFence(std::string_view text);

// Zero-based end of a document: the number of "\n" bytes, and the byte length
// of what follows the last one.
struct DocumentEnd {
  uint32_t line = 0;
  uint32_t character = 0;
};
DocumentEnd GetEndOfDocument(std::string_view document);

}  // namespace cw::server
