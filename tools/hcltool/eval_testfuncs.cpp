// The eval command's shared pieces: registering a library table, reading
// --vars, and printing an evaluation as the oracle does.
#include "eval_testfuncs.h"

#include <string>
#include <vector>

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"
#include "oracle_json.h"
#include "value_json.h"

namespace hcltool {

using namespace cw::hcl;

namespace {

// The oracle cuts a recovered panic's detail after its first line, where the
// stack trace starts.
cw::hcl::Diagnostics withoutPanicTraces(const cw::hcl::Diagnostics& in) {
  cw::hcl::Diagnostics out;
  for (cw::hcl::Diagnostic d : in) {
    size_t at = d.detail.find("panic in function implementation:");
    if (at != std::string::npos) {
      size_t nl = d.detail.find('\n', at);
      if (nl != std::string::npos) d.detail.resize(nl);
    }
    out.Add(std::move(d));
  }
  return out;
}

}  // namespace

void AddFunctions(EvalContext& ctx, FunctionTable table, const std::string& base_dir) {
  FunctionMap functions = table == FunctionTable::Base ? cw::hclfuncs::BaseFunctions()
                                                       : cw::hclfuncs::TerraformFunctions({base_dir});
  for (auto& [name, f] : functions) ctx.SetFunction(name, std::move(f));
}

bool AddVariablesFromJson(const std::string& text, EvalContext& ctx, std::string* error) {
  // Read by the value system's own JSON reader, which keeps every number's
  // text (a generic reader turns -0 into 0).
  auto vars = ParseVarsText(text);
  if (!vars) {
    *error = vars.error();
    return false;
  }
  for (const auto& [name, value] : *vars) ctx.SetVariable(name, value);
  return true;
}

std::string EvalToOracleJson(std::string_view src, std::string_view filename, const cw::hcl::EvalContext& ctx) {
  cw::hcl::syntax::ParsedExpr parsed = cw::hcl::syntax::ParseExpression(src, filename);
  std::string out;
  if (parsed.diags.HasErrors()) {
    out += "{\"value\":null,\"type\":null,\"known\":false,\"diagnostics\":";
    AppendDiagnostics(out, parsed.diags);
    out += "}\n";
    return out;
  }
  cw::hcl::EvalResult r = cw::hcl::Evaluate(*parsed.expr, &ctx);
  cw::hcl::Diagnostics diags = std::move(parsed.diags);
  diags.Append(std::move(r.diags));
  diags = withoutPanicTraces(diags);
  bool known = r.value.IsWhollyKnown();
  std::string value = "null";
  std::string marshalError;
  bool marshalFailed = false;
  if (known) {
    std::string v;
    if (AppendValueJson(v, r.value, &marshalError)) {
      value = std::move(v);
    } else {
      marshalFailed = true;
    }
  }
  out += "{\"value\":" + value + ",\"type\":";
  AppendTypeJson(out, r.value.type());
  out += known ? ",\"known\":true" : ",\"known\":false";
  out += ",\"diagnostics\":";
  AppendDiagnostics(out, diags);
  if (marshalFailed) {
    out += ",\"marshal_error\":";
    AppendJsonString(out, marshalError);
  }
  out += "}\n";
  return out;
}

}  // namespace hcltool
