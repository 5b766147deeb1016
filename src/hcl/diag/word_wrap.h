// Word wrapping of diagnostic details for a terminal of a given width.
#pragma once

#include <string>
#include <string_view>

namespace cw::hcl {

// Breaks `text` into lines of at most `width` characters (code points) where
// it can, as the reference's diagnostic writer does: lines break only at
// white space (a no-break space is part of a word), the run of white space
// at a break is dropped, a word longer than the width is left whole on a line
// of its own, and existing line breaks are kept. Invalid UTF-8 bytes count as
// one character each and come out as U+FFFD. Width 0 breaks before nearly
// every word; callers that want no wrapping do not call this.
std::string WrapWords(std::string_view text, size_t width);

}  // namespace cw::hcl
