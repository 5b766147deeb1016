// Texts and ranges of the diagnostics a native-syntax body gives when read against a schema.
#include "hcl/decode/native_body_messages.h"

#include "hcl/eval/quote.h"

namespace cw::hcl::native_body {

namespace {

using internal::QuoteForMessage;

// Builds an error-severity diagnostic and leaves the context at the Diagnostic default;
// LabelCountDiagnostic sets the context afterwards.
Diagnostic error(std::string summary, std::string detail, const Range& subject) {
  Diagnostic d;
  d.severity = Severity::Error;
  d.summary = std::move(summary);
  d.detail = std::move(detail);
  d.subject = subject;
  return d;
}

// Joins names with commas for messages, so {"name", "kind"} gives "name, kind", and an empty span
// gives an empty string.
std::string joined(std::span<const std::string> names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes only between names, so there is no leading or trailing comma.
    if (i) out += ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

Diagnostic MissingRequiredArgument(std::string_view name, const Range& at) {
  return error("Missing required argument",
               "The argument " + QuoteForMessage(name) + " is required, but no definition was found.",
               at);
}

// Returns true and writes `out` only when the block's label count differs from the schema's; when
// the counts match, `out` is left untouched.
bool LabelCountDiagnostic(const BlockHeader& block, std::span<const std::string> label_names,
                          Diagnostic& out) {
  const size_t have = block.label_ranges.size(), want = label_names.size();
  if (have == want) return false;
  const std::string type(block.type);
  // The context is the whole header up to the opening brace.
  const Range header = RangeBetween(block.type_range, block.open_brace_range);
  // With too many labels, the first surplus label is the subject: want 1 and have 3 points at
  // label_ranges[1], the second label.
  if (have > want) {
    // When no labels are wanted, the message leaves out the empty parenthesized list.
    std::string detail =
        want == 0 ? "No labels are expected for " + type + " blocks."
                  : "Only " + std::to_string(want) + " labels (" + joined(label_names) +
                        ") are expected for " + type + " blocks.";
    out = error("Extraneous label for " + type, std::move(detail), block.label_ranges[want]);
  } else {
    // With too few labels, have < want, so label_names[have] is the first missing one: want 2
    // (name, kind) and have 1 gives "Missing kind for hook". The subject is the opening brace,
    // where that label was expected.
    out = error("Missing " + label_names[have] + " for " + type,
                "All " + type + " blocks must have " + std::to_string(want) + " labels (" +
                    joined(label_names) + ").",
                block.open_brace_range);
  }
  // Both branches share the whole header as their context.
  out.context = header;
  return true;
}

Diagnostic UnsupportedArgument(std::string_view name, std::string_view suggestion,
                               bool block_type, const Range& name_range) {
  std::string detail = "An argument named " + QuoteForMessage(name) + " is not expected here.";
  // A close name outranks the block-type hint, so at most one hint is added.
  if (!suggestion.empty()) {
    detail += " Did you mean " + QuoteForMessage(suggestion) + "?";
  } else if (block_type) {
    detail += " Did you mean to define a block of type " + QuoteForMessage(name) + "?";
  }
  return error("Unsupported argument", std::move(detail), name_range);
}

Diagnostic UnsupportedBlockType(std::string_view type, std::string_view suggestion,
                                bool attribute, const Range& type_range) {
  std::string detail = "Blocks of type " + QuoteForMessage(type) + " are not expected here.";
  // Same priority as UnsupportedArgument: a suggestion wins over the equals-sign hint.
  if (!suggestion.empty()) {
    detail += " Did you mean " + QuoteForMessage(suggestion) + "?";
  } else if (attribute) {
    detail += " Did you mean to define argument " + QuoteForMessage(type) +
              "? If so, use the equals sign to assign it a value.";
  }
  return error("Unsupported block type", std::move(detail), type_range);
}

// The detail names no type; the type appears only in the summary.
Diagnostic UnexpectedBlock(std::string_view type, const Range& type_range) {
  return error("Unexpected " + QuoteForMessage(type) + " block", "Blocks are not allowed here.",
               type_range);
}

}  // namespace cw::hcl::native_body
