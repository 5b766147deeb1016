// Go-style quoting and range text as diagnostic messages of either syntax spell them.
#pragma once

#include <string>
#include <string_view>

#include "hcl/diag/range.h"

namespace cw::hcl::syntax {

// s as Go's %q verb writes it: printable characters kept, quotes,
// backslashes, control and non-printable characters escaped, bytes of
// invalid UTF-8 as \x.. escapes.
std::string QuoteForMessage(std::string_view s);

// "file:line,col-col", or "file:line,col-line,col" across lines, as messages
// quote the place of an earlier definition.
std::string RangeForMessage(const Range& r);

}  // namespace cw::hcl::syntax
