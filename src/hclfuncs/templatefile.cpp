// templatefile: a file parsed as a template and rendered with given variables and the Terraform table.
#include <memory>
#include <mutex>
#include <string>

#include "hcl/eval/eval.h"
#include "hcl/syntax/lexer.h"
#include "hcl/syntax/parser.h"
#include "hcl/syntax/static_analysis.h"
#include "hclfuncs/filesystem_internal.h"
#include "hclfuncs/filesystem_support.h"
#include "hclfuncs/function_helpers.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

std::vector<hcl::FunctionParam> templateParams() {
  return {Param("path", Type::String()), Param("vars", Type::Dynamic())};
}

// What a template sees in place of templatefile: a function with the same
// parameters whose every call fails, so that a template cannot render
// itself (or another template) again and again.
hcl::Function refusingTemplateFile() {
  hcl::FunctionSpec spec;
  spec.description = "templatefile, which cannot be called from inside a template.";
  spec.params = templateParams();
  spec.type_rule = [](const FunctionArgs&) -> hcl::Result<Type, hcl::FunctionError> {
    return hcl::Result<Type, hcl::FunctionError>::Fail(
        hcl::FunctionError::Call("cannot recursively call templatefile from inside templatefile call"));
  };
  spec.impl = [](const FunctionArgs&) -> FunctionResult { return Value::DynamicVal(); };
  return hcl::Function(std::move(spec));
}

// The functions a template is rendered with, built on first use: the
// Terraform table cannot hold itself while it is being made.
struct TemplateFunctions {
  explicit TemplateFunctions(TerraformOptions o) : options(std::move(o)) {}

  const hcl::FunctionMap& Get() {
    std::call_once(once, [this] {
      table = TerraformFunctions(options);
      table["templatefile"] = refusingTemplateFile();
    });
    return table;
  }

  TerraformOptions options;
  std::once_flag once;
  hcl::FunctionMap table;
};

std::string rangeText(const hcl::Range& r) {
  std::string out = r.Filename() + ":" + std::to_string(r.start.line) + "," + std::to_string(r.start.column) + "-";
  if (r.start.line != r.end.line) out += std::to_string(r.end.line) + ",";
  return out + std::to_string(r.end.column);
}

// Diagnostics as one error text: the first as "RANGE: SUMMARY; DETAIL",
// then how many others there are.
std::string diagnosticsText(const hcl::Diagnostics& diags) {
  if (diags.empty()) return "no diagnostics";
  const hcl::Diagnostic& d = diags[0];
  std::string out = (d.subject ? rangeText(*d.subject) : std::string("<nil>")) + ": " + d.summary + "; " + d.detail;
  if (diags.size() > 1) out += ", and " + std::to_string(diags.size() - 1) + " other diagnostic(s)";
  return out;
}

FunctionResult renderTemplate(const std::string& base, TemplateFunctions& functions, const FunctionArgs& args) {
  std::string_view path = args[0].AsString();
  std::string source;
  if (auto failed = ReadFileArgument(base, path, &source)) return FunctionResult::Fail(std::move(*failed));
  if (!IsValidUtf8(source)) return CallError(NotUtf8Message(path));
  hcl::syntax::ParsedExpr parsed = hcl::syntax::ParseTemplate(source, path);
  if (parsed.diags.HasErrors() || parsed.expr == nullptr) return CallError(diagnosticsText(parsed.diags));

  const Value& vars = args[1];
  if (!vars.type().IsMap() && !vars.type().IsObject()) return ArgError(1, "invalid vars value: must be a map");
  for (const auto& [name, value] : vars.Entries()) {
    if (!hcl::IsValidIdentifier(name)) {
      return ArgError(1, "invalid template variable name " + GoQuote(name) +
                             ": must start with a letter, followed by zero or more letters, digits, and underscores");
    }
  }
  // Checked before rendering so that the message says the variable is
  // missing from this call's vars rather than from some scope.
  for (const hcl::Traversal& traversal : hcl::syntax::Variables(*parsed.expr)) {
    std::string_view root = hcl::RootName(traversal);
    if (vars.Find(root) == nullptr) {
      return ArgError(1, "vars map does not contain key " + GoQuote(root) + ", referenced at " +
                             rangeText(traversal[0].range));
    }
  }

  hcl::EvalContext ctx;
  hcl::VariableMap& variables = ctx.Variables();
  for (const auto& [name, value] : vars.Entries()) variables[name] = value;
  ctx.Functions() = functions.Get();
  hcl::EvalResult rendered = hcl::Evaluate(*parsed.expr, &ctx);
  if (rendered.diags.HasErrors()) return CallError(diagnosticsText(rendered.diags));
  return rendered.value;
}

}  // namespace

hcl::Function MakeTemplateFileFunction(const TerraformOptions& options) {
  auto functions = std::make_shared<TemplateFunctions>(options);
  hcl::FunctionSpec spec;
  spec.description = "Renders a template file with the given variables.";
  spec.params = templateParams();
  spec.impl = [functions, base = FileBaseDir(options)](const FunctionArgs& args) -> FunctionResult {
    return renderTemplate(base, *functions, args);
  };
  return hcl::Function(std::move(spec));
}

}  // namespace cw::hclfuncs
