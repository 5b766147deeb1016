// How one fuzz input becomes an editing session.
//
// Layout: the document text, then a NUL byte, then kControlBytes control bytes. An input
// without that NUL just before its last kControlBytes bytes is all text and the controls are
// derived from it, so plain configuration files work as seeds.
//   [0]      file choice (low bits) and, in bit 7, a second spelling of its URI
//   [1]      session: bits 0-1 zero = never opened; bit 2 = through OpenDocument rather than
//            UpdateDocument; bits 3-4 = the second text (none, formatted, renamed, edited);
//            bit 5 = the client counts positions in UTF-8 rather than UTF-16
//   [2] [3]  the edit: where it starts (scaled to the text), its length, and in bit 7 of
//            [3] whether the span is typed again (duplicated) rather than deleted
//   then kRequestCount requests of 5 bytes: position mode, a 16-bit value, a small delta,
//   and the choice of the new name for rename.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/cw/store.h"
#include "server/lsp/position_encoding.h"
#include "server/lsp/protocol.h"

namespace cw::fuzz {

// One of the names a document can be opened under, and the kind the server must give it.
struct DocumentName {
  std::string uri;
  bool isFile = true;  // a `file` URI the server stores
  server::FileType kind = server::FileType::Unknown;
};

enum class SecondText { None, Formatted, Renamed, Edited };

// A request position, to be resolved against whichever text is current.
struct RequestSpot {
  uint8_t mode = 0;
  uint16_t value = 0;
  uint8_t delta = 0;
  uint8_t nameChoice = 0;
};

inline constexpr size_t kRequestCount = 4;
inline constexpr size_t kControlBytes = 4 + 5 * kRequestCount;

struct SessionPlan {
  std::string text;  // valid UTF-8, as the protocol delivers every text
  lsp::PositionEncoding encoding = lsp::PositionEncoding::Utf16;
  DocumentName name;
  bool opened = true;
  bool throughOpen = true;
  SecondText second = SecondText::None;
  uint8_t editStart = 0;
  uint8_t editShape = 0;
  std::array<RequestSpot, kRequestCount> requests{};
};

SessionPlan DecodeSession(std::string_view input);

// The position, in the client's units, a request aims at in `text`: mostly the character at a
// byte offset of the text or a reference to a local, otherwise the end of a line, past the end
// of a line or of the document, or near 2^32-1 (the last two may fall inside a character).
lsp::Position ResolvePosition(const RequestSpot& spot, std::string_view text,
                              lsp::PositionEncoding encoding);

// The new name a rename asks for: a name-like word of the text, a valid or an invalid name
// from a table, or any few bytes of the text.
std::string ResolveNewName(const RequestSpot& spot, std::string_view text);

// `text` after the plan's edit: a span deleted, or typed a second time right after itself.
// The span is counted in bytes, so it may cut a character: see ValidUtf8.
std::string EditText(const SessionPlan& plan, std::string_view text);

// `text` as the protocol delivers it: each byte that is not part of valid UTF-8 replaced.
std::string ValidUtf8(std::string_view text);

}  // namespace cw::fuzz
