// The text diagnostic writer's view of a parsed native-syntax file.
#include "hcl/diagtext/native_source.h"

#include "hcl/syntax/parser_internal.h"

namespace cw::hcl::diagtext {

std::string NativeContextAt(const syntax::File& file, int64_t offset) {
  // A file with no body has no enclosing block to name.
  if (file.body == nullptr) return "";
  // Only top-level blocks are checked, and the first one whose range holds the offset wins. Nested
  // blocks never add to the name.
  for (const syntax::Block* block : file.body->blocks->items) {
    if (!block->range.ContainsOffset(offset)) continue;
    std::string out(block->type);
    for (std::string_view label : block->labels) {
      out += ' ';
      out += syntax::detail::GoQuote(label);
    }
    return out;
  }
  return "";
}

SourceFile NativeSourceFile(const syntax::File& file) {
  // The lambda captures file by reference, which is why the file must outlive the returned
  // SourceFile.
  return SourceFile{file.bytes, [&file](int64_t offset) { return NativeContextAt(file, offset); }};
}

}  // namespace cw::hcl::diagtext
