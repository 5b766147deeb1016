// Moving a source position over text: lines, grapheme-cluster columns, bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hcl/diag/range.h"

namespace cw::hcl {

// Returns the position just after `text` when `text` starts at `start`.
// Columns count extended grapheme clusters (a letter plus its combining marks
// is one column); a "\n" or "\r\n" cluster starts a new line at column 1; a
// lone "\r" is an ordinary column. A stray byte that is not UTF-8 is a column
// of its own; a lead byte with all its continuation bytes is one character
// even when the sequence is overlong or a surrogate. Clusters never extend past the
// ends of `text`, so the result depends only on `text`.
Pos AdvancePos(Pos start, std::string_view text);

// Byte length of the grapheme cluster that starts `text`, by the same rules
// as AdvancePos (a stray byte is a cluster of its own); 0 for empty text.
size_t FirstGraphemeClusterLength(std::string_view text);

// Length of the UTF-8 sequence at s[0] under the lexer's loose rules (a lead
// byte C0..F7 followed by the right number of continuation bytes), or 0 when
// s[0] does not start such a sequence. Requires a non-empty s.
int LooseUTF8Length(std::string_view s);

}  // namespace cw::hcl
