// The diagnostics of reading a native-syntax body against a schema, worded as the reference words them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"

namespace cw::hcl::native_body {

// "Missing required argument": a required attribute the body does not set
// (or that an earlier partial read already took). `at` is the body's
// missing-item range.
Diagnostic MissingRequiredArgument(std::string_view name, const Range& at);

// "Missing <label> for <type>" / "Extraneous label for <type>": a block of a
// wanted type whose labels do not match the schema's label names. Given the
// block's header, returns nothing when the count matches.
struct BlockHeader {
  std::string_view type;
  std::span<const Range> label_ranges;
  Range type_range;
  Range open_brace_range;
};
bool LabelCountDiagnostic(const BlockHeader& block, std::span<const std::string> label_names,
                          Diagnostic& out);

// "Unsupported argument". `suggestion` is a close attribute name ("" for
// none); `block_type` is set when the schema has a block type of the same
// name and no close attribute name was found.
Diagnostic UnsupportedArgument(std::string_view name, std::string_view suggestion,
                               bool block_type, const Range& name_range);

// "Unsupported block type", with a close block type as `suggestion`, or the
// hint to use `=` when the schema has an attribute of the same name.
Diagnostic UnsupportedBlockType(std::string_view type, std::string_view suggestion,
                                bool attribute, const Range& type_range);

// "Unexpected "<type>" block": a block where only attributes are allowed.
Diagnostic UnexpectedBlock(std::string_view type, const Range& type_range);

}  // namespace cw::hcl::native_body
