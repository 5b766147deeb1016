// Test helpers for evaluation contexts: a quiet logger, expressions evaluated in a context, temporary file trees.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "config/eval_context.h"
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

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempTree {
 public:
  explicit TempTree(const std::string& name) {
    // Test processes run in parallel (and in several build trees), so the
    // name carries a random part.
    root_ = std::filesystem::temp_directory_path() / ("cw-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    // Resolve symbolic links (a temporary directory may be one), so that
    // paths compare as the functions compute them.
    root_ = std::filesystem::canonical(root_);
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string path(const std::string& rel = "") const { return rel.empty() ? root_.string() : (root_ / rel).string(); }
  // Creates the file (and its directories) with `text`.
  void write(const std::string& rel, const std::string& text = "") const {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(root_ / rel); }

 private:
  std::filesystem::path root_;
};

}  // namespace cw::config::testing
