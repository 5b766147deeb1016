// Annotated test documents: '|' marks the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw::server {

// A document with the cursor marker removed and the zero-based cursor
// position (line, byte offset in the line).
struct Fixture {
  std::string text;
  uint32_t line = 0;
  uint32_t character = 0;
};

// Removes the first '|' and records its place. Without a marker the cursor
// is at 0:0.
inline Fixture ParseFixture(std::string_view annotated) {
  Fixture f;
  size_t at = annotated.find('|');
  if (at == std::string_view::npos) {
    f.text = std::string(annotated);
    return f;
  }
  f.text = std::string(annotated.substr(0, at)) + std::string(annotated.substr(at + 1));
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i) {
    if (annotated[i] == '\n') {
      ++f.line;
      lineStart = i + 1;
    }
  }
  f.character = static_cast<uint32_t>(at - lineStart);
  return f;
}

}  // namespace cw::server
