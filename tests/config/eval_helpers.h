// Test helpers for evaluation contexts: a quiet logger, expressions evaluated in a context, temporary file trees.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "config/eval_context.h"
#include "config/temp_tree.h"
#include "config/parsing_context.h"
#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"

namespace cw::config::testing {

inline cwlog::Logger quietLogger() {
  return cwlog::New({cwlog::WithOutput([](std::string_view) { return Error(); })});
}

// The value of an expression and the text of its first diagnostic
// ("summary: detail"), empty when there is none.
struct Outcome {
  hcl::Value value;
  std::string error;
};

inline Outcome evalIn(const hcl::EvalContext& eval, std::string_view src) {
  auto parsed = hcl::syntax::ParseExpression(src, "test.hcl");
  if (!parsed.diags.empty()) return {hcl::Value(), "parse: " + parsed.diags[0].summary};
  hcl::EvalResult r = hcl::Evaluate(*parsed.expr, &eval);
  if (r.diags.empty()) return {r.value, ""};
  return {r.value, r.diags[0].summary + ": " + r.diags[0].detail};
}

// Builds the context for ctx.CopperwickConfigPath and evaluates `src` in it.
inline Outcome evalWith(const ParsingContext& ctx, std::string_view src) {
  auto [eval, err] = createCopperwickEvalContext({}, ctx, quietLogger(), ctx.CopperwickConfigPath);
  if (err) return {hcl::Value(), "context: " + err.Message()};
  return evalIn(*eval, src);
}

}  // namespace cw::config::testing
