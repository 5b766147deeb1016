// The locals block of a configuration, evaluated in passes: each pass evaluates the locals whose references are already known.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/eval/expression.h"
#include "hcl/syntax/traversal.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// Evaluated locals by name.
using LocalsMap = std::map<std::string, hcl::Value>;

// Passes at most: more means a bug, since every pass that evaluates nothing
// ends the evaluation.
inline constexpr int kMaxLocalsPasses = 1000;

// Evaluates the file's one `locals` block in passes under `pctx`, whose
// Locals it overwrites with each pass's evaluated locals (callers pass a
// clone they own). Returns:
// - no locals and no error without a locals block;
// - no locals and the error when there are several blocks or the block's
//   attributes cannot be read;
// - the locals evaluated up to and including a pass that failed, with its
//   error (later locals are never evaluated);
// - no locals and CouldNotEvaluateAllLocalsError when some locals can never
//   be evaluated (cycles, unknown roots, references to missing locals); their
//   diagnostics go through the file's handlers first;
// - MaxIterError after kMaxLocalsPasses + 1 passes;
// - AnalysisBudgetExhaustedError, with the locals so far, when the
//   analysis runs out of steps;
// - otherwise every local and no error.
std::pair<std::optional<LocalsMap>, Error> EvaluateLocalsBlock(const CallContext& call, ParsingContext& pctx,
                                                               const cwlog::Logger& logger, hclparse::File& file);

// The diagnostics that keep `expression` from being evaluated with the
// locals in `evaluated`: one per reference whose root is not local,
// include, feature or values, or that names no local or one not evaluated
// yet. Empty when it can be evaluated now.
hcl::Diagnostics canEvaluateLocals(const hcl::Expression& expression, const LocalsMap& evaluated);

// The local a reference names: the first attribute step after a `local`
// root (index steps skipped); "" for another root or without such a step.
std::string getLocalName(const hcl::Traversal& traversal);

// The locals of a block not evaluated yet, and which of them the next pass
// must look at: a local that waits for a name is looked at again only once
// that name is evaluated, so a pass costs what it can evaluate, not what
// remains (10,000 chained locals stay linear per pass).
class RemainingLocals {
 public:
  explicit RemainingLocals(hclparse::Attributes attributes);

  size_t Size() const { return remaining_; }
  bool Empty() const { return remaining_ == 0; }
  // The not yet evaluated locals, in block order.
  std::vector<const hclparse::Attribute*> List() const;

 private:
  friend struct LocalsPass;
  struct Entry {
    hclparse::Attribute attr;
    std::vector<hcl::Traversal> refs;
    bool done = false;
  };
  std::vector<Entry> entries_;
  // Entries to look at in the next pass, and entries waiting for a name.
  std::vector<size_t> candidates_;
  std::unordered_map<std::string, std::vector<size_t>> waiting_;
  size_t remaining_ = 0;
};

// One pass's outcome.
struct LocalsPassResult {
  LocalsMap evaluated;
  bool evaluatedAny = false;
  Error err;
};

// One pass: sets pctx.Locals to the object of `evaluated`, builds the
// evaluation context, evaluates every remaining local whose references the
// locals of `evaluated` satisfy (all judged against the state at the start
// of the pass), and takes them out of `remaining`. A local whose evaluation
// fails is dropped and its error collected.
LocalsPassResult attemptEvaluateLocals(const CallContext& call, ParsingContext& pctx, const cwlog::Logger& logger,
                                       hclparse::File& file, RemainingLocals& remaining, const LocalsMap& evaluated);

// The object value of the evaluated locals (the empty object for none).
hcl::Value LocalsObject(const LocalsMap& locals);

}  // namespace cw::config
