// Reading, evaluating and checking a stack file.
#include "config/stack.h"

#include "config/analysis_budget.h"
#include "config/errors.h"
#include "config/locals.h"
#include "config/log_paths.h"
#include "config/stack_validation.h"
#include "config/unit_conversion.h"

namespace cw::config {

StackConfigResult ReadStackConfigString(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                                        const std::string& configPath, std::string_view text,
                                        std::shared_ptr<const hcl::Value> values) {
  // Values are applied through a new context only when given; otherwise the caller's context is
  // used and changed in place.
  ParsingContextPtr withValues = values ? pctx.WithValues(values) : nullptr;
  ParsingContext& ctx = withValues ? *withValues : pctx;
  // The budget is spent on the text's size before parsing, so an oversized text fails without
  // being parsed.
  if (Error e = spendAnalysisSteps(ctx, parseSteps(text.size()))) return {nullptr, e};
  auto [file, err] = hclparse::NewParser(ctx.ParserOptions)->ParseFromString(text, configPath);
  if (err) return {nullptr, err};
  // The values are already in ctx; handing them on again would only clone it once more.
  return ParseStackConfig(call, logger, ctx, file);
}

StackConfigResult ReadStackConfigFile(const CallContext& call, const cwlog::Logger& logger,
                                      const ParsingContext& pctx, const std::string& path,
                                      std::shared_ptr<const hcl::Value> values) {
  logger.Debugf("Reading Copperwick stack config file at %s", path);
  // A clone is used, so setting both config paths here does not touch the caller's context.
  ParsingContextPtr ctx = pctx.Clone();
  ctx->CopperwickConfigPath = path;
  ctx->OriginalCopperwickConfigPath = path;
  auto [file, err] = hclparse::NewParser(ctx->ParserOptions)->ParseFromFile(path);
  if (err) return {nullptr, err};
  // Unlike the string form, this spends the budget after parsing, on the content the file
  // returned.
  if (Error e = spendAnalysisSteps(*ctx, parseSteps(file->Content().size()))) return {nullptr, e};
  return ParseStackConfig(call, logger, *ctx, file, std::move(values));
}

StackConfigResult ParseStackConfig(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                                   const std::shared_ptr<hclparse::File>& file,
                                   std::shared_ptr<const hcl::Value> values) {
  // Values are applied only here, so the read functions pass them on exactly once.
  ParsingContextPtr withValues = values ? pctx.WithValues(std::move(values)) : nullptr;
  ParsingContext& ctx = withValues ? *withValues : pctx;

  // Locals are evaluated first so that the eval context built next can see them in ctx.Locals.
  if (Error e = processLocals(call, logger, ctx, *file)) return {nullptr, e};

  auto [evalCtx, ctxErr] = newBudgetedEvalContext(call, ctx, logger, file->ConfigPath());
  if (ctxErr) return {nullptr, ctxErr};
  StackConfigFile decoded;
  if (Error e = file->Decode(decoded, evalCtx.get())) return {nullptr, e};

  auto out = std::make_shared<StackConfig>();
  // A stack without locals still gets an empty map, never an absent one.
  out->Locals = PlainMap{};
  if (ctx.Locals) {
    // The locals' size is charged to the budget before they are converted to a plain map.
    if (Error e = spendValueSize(ctx, *ctx.Locals)) return {nullptr, e};
    auto [locals, err] = valueToMap(*ctx.Locals);
    if (err) return {nullptr, err};
    out->Locals = std::move(locals);
  }
  out->Stacks = decoded.Stacks;
  out->Units = decoded.Units;

  // Validation runs on the decoded file after the result is built; a failure discards the result.
  if (Error e = ValidateStackConfig(&decoded)) return {nullptr, e};
  return {out, {}};
}

Error processLocals(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                    hclparse::File& file) {
  auto [blocks, blocksErr] = file.Blocks("locals", false);
  if (blocksErr) return blocksErr;
  if (blocks.empty()) return {};
  auto [attrs, attrsErr] = blocks[0].JustAttributes();
  if (attrsErr) return attrsErr;

  // Only the first locals block is read.
  RemainingLocals remaining(std::move(attrs));
  LocalsMap evaluated;
  // Starts as true so that the first pass runs.
  bool lastPassEvaluated = true;
  int passes = 0;
  // Unlike a unit's locals, a stack's locals that never become ready are
  // simply not part of the result.
  while (!remaining.Empty() && lastPassEvaluated) {
    // The check runs before each pass, so at most kMaxLocalsPasses + 1 passes run before
    // MaxIterError.
    if (passes > kMaxLocalsPasses) return Error::Make<MaxIterError>();
    LocalsPassResult pass = attemptEvaluateLocals(call, pctx, logger, file, remaining, evaluated);
    ++passes;
    if (pass.err) {
      logger.Debugf("Encountered error while evaluating locals in file %s",
                    relPathForLog(pctx.RootWorkingDir, file.ConfigPath(), pctx.Writers.LogShowAbsPaths));
      return pass.err;
    }
    evaluated = std::move(pass.evaluated);
    // A pass that evaluates nothing ends the loop, for example when the remaining locals depend on
    // each other in a cycle.
    lastPassEvaluated = pass.evaluatedAny;
  }
  // Whatever was evaluated is stored on pctx, so later evaluation in the same context sees these
  // locals.
  pctx.Locals = std::make_shared<const hcl::Value>(LocalsObject(evaluated));
  return {};
}

}  // namespace cw::config
