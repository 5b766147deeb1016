// Assembling a file's evaluation context.
#include "config/eval_context.h"

#include "hclfuncs/library.h"
#include "platform/path.h"

namespace cw::config {

std::pair<std::shared_ptr<hcl::EvalContext>, Error> createCopperwickEvalContext(const CallContext&,
                                                                                const ParsingContext& ctx,
                                                                                const cwlog::Logger&,
                                                                                const std::string& configPath) {
  auto eval = std::make_shared<hcl::EvalContext>();
  eval->Functions() = hclfuncs::TerraformFunctions({platform::Dir(configPath)});
  for (const auto& [name, f] : ctx.PredefinedFunctions) eval->SetFunction(name, f);
  auto& vars = eval->Variables();
  if (ctx.Locals) vars["local"] = *ctx.Locals;
  if (ctx.Features) vars["feature"] = *ctx.Features;
  if (ctx.Values) vars["values"] = *ctx.Values;
  if (ctx.DecodedDependencies) vars["dependency"] = *ctx.DecodedDependencies;
  return {eval, {}};
}

}  // namespace cw::config
