// Public face of the parser's message helpers, for the other syntaxes' diagnostics.
#include "hcl/syntax/message_text.h"

#include "hcl/syntax/parser_internal.h"

namespace cw::hcl::syntax {

std::string QuoteForMessage(std::string_view s) { return detail::GoQuote(s); }

std::string RangeForMessage(const Range& r) { return detail::RangeString(r); }

}  // namespace cw::hcl::syntax
