// What the eval command shares with its golden tests and fuzz target: the
// function tables it registers, --vars reading and the oracle's output form.
#pragma once

#include <string>
#include <string_view>

#include "hcl/eval/context.h"

namespace hcltool {

enum class FunctionTable { Base, Terraform };

// Registers on `ctx` the functions of a library table: the base library (the
// oracle's `eval` set) or Terraform's, whose file functions resolve relative
// paths against `base_dir` (empty: the working directory).
void AddFunctions(cw::hcl::EvalContext& ctx, FunctionTable table = FunctionTable::Base,
                  const std::string& base_dir = "");

// Sets the variables of a --vars file (a JSON object of variable entries,
// see value_json.h) on `ctx`. False with a message when the file is not such
// an object or an entry is malformed.
bool AddVariablesFromJson(const std::string& text, cw::hcl::EvalContext& ctx, std::string* error);

// Parses `src` as one expression and evaluates it in `ctx`; returns the
// oracle's `eval` JSON document (one line, with its final "\n"). As the
// oracle does, the detail of a failure reported as a recovered panic is cut
// at the end of its first line.
std::string EvalToOracleJson(std::string_view src, std::string_view filename, const cw::hcl::EvalContext& ctx);

}  // namespace hcltool
