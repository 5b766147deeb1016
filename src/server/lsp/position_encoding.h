// The unit a protocol position's `character` counts in, agreed with the client, and the
// conversion of positions between that unit and byte offsets within one text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/lsp/protocol.h"

namespace cw::lsp {

// UTF-16 code units are what every client counts unless both sides agree on another unit;
// UTF-8 code units are bytes, which is how the server counts internally.
enum class PositionEncoding { Utf16, Utf8 };

// "utf-16" or "utf-8", as the protocol spells them.
std::string_view EncodingName(PositionEncoding encoding);

// The encoding to use given the client's `general.positionEncodings`: UTF-8 when offered
// (it needs no conversion), otherwise UTF-16, the one every client must understand.
PositionEncoding ChoosePositionEncoding(std::span<const std::string> offered);

// Converts positions of one text between the client's encoding and byte offsets. Lines end
// at "\n" (a "\r" before it is the line's last character). A position inside a character
// (between the two units of a surrogate pair, or the bytes of a UTF-8 sequence) stands for
// that character's start. Past the end of its line, a position keeps its distance from the
// line's end in both directions, and a line past the end of the text is left as it is, so
// that such positions survive a round trip unchanged. Bytes that are not valid UTF-8 (the
// protocol layer never lets them in) still convert: a malformed sequence is one character. Keeps a
// view of `text`, which must outlive the converter.
class TextPositions {
 public:
  TextPositions(std::string_view text, PositionEncoding encoding);

  // Client position -> zero-based line and byte offset within that line.
  Position ToServer(Position client) const;
  // Zero-based line and byte offset -> client position.
  Position ToClient(Position server) const;
  Range ToClient(const Range& server) const;

 private:
  // The bytes of a line without its "\n".
  std::string_view line(uint32_t index) const;

  std::string_view text_;
  PositionEncoding encoding_;
  std::vector<size_t> lineStarts_;
};

}  // namespace cw::lsp
