// Quoting of names and keys inside the evaluator's diagnostic messages.
#pragma once

#include <string>
#include <string_view>

namespace cw::hcl::internal {

// Go's %q for the names the messages quote: printable text stays, quotes,
// backslashes and control characters are escaped.
std::string QuoteForMessage(std::string_view s);

}  // namespace cw::hcl::internal
