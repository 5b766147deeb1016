// The TEST SET of functions that `hcltool eval` registers until the Terraform
// function library exists, plus the eval command's output shared with its golden test.
#pragma once

#include <string>
#include <string_view>

#include "hcl/eval/context.h"

namespace hcltool {

// Registers on `ctx` the small test set of functions the eval goldens use,
// each with the reference's semantics and messages: upper lower length
// concat join max min abs tostring tonumber tobool tolist toset tomap
// coalesce element keys lookup split, and try and can. It is not the
// function library: other names are simply unknown.
void AddTestFunctions(cw::hcl::EvalContext& ctx);

// Sets the variables of a --vars file (a JSON object of variable entries,
// see value_json.h) on `ctx`. False with a message when the file is not such
// an object or an entry is malformed.
bool AddVariablesFromJson(const std::string& text, cw::hcl::EvalContext& ctx, std::string* error);

// Parses `src` as one expression and evaluates it in `ctx`; returns the
// oracle's `eval` JSON document (one line, with its final "\n").
std::string EvalToOracleJson(std::string_view src, std::string_view filename, const cw::hcl::EvalContext& ctx);

}  // namespace hcltool
