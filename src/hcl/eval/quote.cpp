// Quoting of names and keys inside the evaluator's diagnostic messages.
#include "hcl/eval/quote.h"

#include "support/goformat.h"

namespace cw::hcl::internal {

std::string QuoteForMessage(std::string_view s) { return cw::QuoteText(s); }

}  // namespace cw::hcl::internal
