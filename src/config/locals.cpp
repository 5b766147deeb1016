// Evaluating locals in passes, and the diagnostics of locals that can never be evaluated.
#include "config/locals.h"

#include <algorithm>
#include <memory>

#include "config/analysis_budget.h"
#include "config/errors.h"
#include "config/log_paths.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// What building a pass's evaluation context costs besides the locals object.
constexpr uint64_t kPassSetupSteps = 256;

// References rooted at these names neither block a local nor get reported. Every root other than
// these and "local" makes a local impossible to evaluate.
bool rootWithoutLocals(std::string_view root) { return root == "include" || root == "feature" || root == "values"; }

// Whether a local's references are all satisfied, and if not, the local
// name it waits for (none when it can never be evaluated).
struct Blocker {
  // True only when every reference is satisfied.
  bool ready = false;
  // Set only when the local waits for a named local. Empty together with ready=false means the
  // local can never be evaluated.
  std::optional<std::string> awaiting;
};

// References are checked in order, and the first unsatisfied one decides the result.
Blocker firstBlocker(const std::vector<hcl::Traversal>& refs, const LocalsMap& evaluated) {
  for (const hcl::Traversal& ref : refs) {
    std::string_view root = hcl::RootName(ref);
    if (rootWithoutLocals(root)) continue;
    // For example, a reference to var.x returns not ready with nothing to wait for.
    if (root != "local") return {};
    std::string name = getLocalName(ref);
    // A local reference without an attribute step, such as local["x"], has no name and can never
    // be evaluated.
    if (name.empty()) return {};
    // Only the first missing name is recorded. A local that needs both a and b waits under a; when
    // a arrives it is checked again and then waits under b.
    if (evaluated.find(name) == evaluated.end()) return {false, std::move(name)};
  }
  return {true, std::nullopt};
}

}  // namespace

std::string getLocalName(const hcl::Traversal& traversal) {
  // The name is the first attribute step after the root: local.a.b gives "a", while a bare `local`
  // gives "".
  if (hcl::RootName(traversal) != "local") return "";
  for (size_t i = 1; i < traversal.size(); ++i)
    if (traversal[i].IsAttr()) return traversal[i].name;
  return "";
}

// There is one diagnostic per offending reference, each covering the whole expression's range. An
// expression whose references all resolve gives an empty list.
hcl::Diagnostics canEvaluateLocals(const hcl::Expression& expression, const LocalsMap& evaluated) {
  hcl::Diagnostics diags;
  for (const hcl::Traversal& ref : expression.Variables()) {
    std::string root(hcl::RootName(ref));
    std::string detail;
    if (root == "local") {
      std::string name = getLocalName(ref);
      if (name.empty()) {
        detail = "This local var name can not be determined.";
      } else if (evaluated.find(name) == evaluated.end()) {
        detail = Sprintf(
            "The local reference '%s' is not evaluated. Either it is not ready yet in the current pass, or there was "
            "an error evaluating it in an earlier stage.",
            {name});
      }
    } else if (!rootWithoutLocals(root)) {
      detail = Sprintf(
          "You can only reference to other local variables here, but it looks like you're referencing something else "
          "(%q is not defined)",
          {root});
    }
    if (!detail.empty())
      diags.Add({hcl::Severity::Error, "Can't evaluate expression", detail, expression.GetRange(), std::nullopt});
  }
  return diags;
}

hcl::Value LocalsObject(const LocalsMap& locals) {
  // An empty map gives the empty object value; otherwise each entry becomes an attribute in the
  // map's order.
  if (locals.empty()) return hcl::Value::EmptyObjectVal();
  std::vector<hcl::ValueEntry> entries(locals.begin(), locals.end());
  return hcl::Value::ObjectVal(std::move(entries));
}

// References are extracted once per attribute and reused in every pass. Every index starts as a
// candidate for the first pass.
RemainingLocals::RemainingLocals(hclparse::Attributes attributes) {
  entries_.reserve(attributes.size());
  for (hclparse::Attribute& a : attributes) {
    std::vector<hcl::Traversal> refs = a.HCL().expr.Variables();
    entries_.push_back({std::move(a), std::move(refs), false});
  }
  remaining_ = entries_.size();
  candidates_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) candidates_[i] = i;
}

// The locals not yet attempted, in source order. The pointers stay valid only while this object
// and its entries are unchanged.
std::vector<const hclparse::Attribute*> RemainingLocals::List() const {
  std::vector<const hclparse::Attribute*> out;
  for (const Entry& e : entries_)
    if (!e.done) out.push_back(&e.attr);
  return out;
}

// The pass itself, a friend of RemainingLocals.
struct LocalsPass {
  static LocalsPassResult run(const CallContext& call, ParsingContext& pctx, const cwlog::Logger& logger,
                              hclparse::File& file, RemainingLocals& remaining, const LocalsMap& evaluated) {
    LocalsPassResult out;
    out.evaluated = evaluated;
    std::vector<size_t> candidates;
    // Swapping leaves the member list empty, so the next pass only sees the locals woken below.
    candidates.swap(remaining.candidates_);
    // Sorting restores source order, because woken indices are appended by name, not by position.
    std::sort(candidates.begin(), candidates.end());

    // The cost grows with both maps. For example, 3 evaluated locals and 5 candidates cost 256+3+5
    // = 264 steps. On failure the candidates are put back, so none are lost.
    if (Error e = spendAnalysisSteps(pctx, kPassSetupSteps + evaluated.size() + candidates.size())) {
      remaining.candidates_ = std::move(candidates);
      out.err = e;
      return out;
    }
    // Only locals evaluated before this pass are visible. A local that depends on one evaluated
    // earlier in this same pass must wait to be woken for the next pass.
    pctx.Locals = std::make_shared<const hcl::Value>(LocalsObject(evaluated));
    auto [evalCtx, ctxErr] = newBudgetedEvalContext(call, pctx, logger, file.ConfigPath());
    if (ctxErr) {
      logger.Errorf("Could not convert include to the execution ctx to evaluate additional locals in file %s",
                    file.ConfigPath());
      remaining.candidates_ = std::move(candidates);
      out.err = ctxErr;
      return out;
    }

    MultiError errs;
    std::vector<std::string> names;
    for (size_t i : candidates) {
      RemainingLocals::Entry& entry = remaining.entries_[i];
      Blocker blocker = firstBlocker(entry.refs, evaluated);
      if (!blocker.ready) {
        // A local that can never be evaluated is looked at again only in the final report.
        if (blocker.awaiting) remaining.waiting_[*blocker.awaiting].push_back(i);
        continue;
      }
      // A single budget error stands for every candidate left in this pass.
      if (pctx.EvalBudget && pctx.EvalBudget->Exhausted()) {
        // Later locals would each stop at their first step with a diagnostic of their own.
        errs.Append(Error::Make<AnalysisBudgetExhaustedError>(pctx.EvalBudget->Limit()));
        break;
      }
      // The entry is marked done before evaluating. A local whose evaluation fails is therefore
      // never retried and is left out of the final report; its error is collected instead.
      entry.done = true;
      --remaining.remaining_;
      auto [value, err] = entry.attr.Value(evalCtx.get());
      if (err) {
        errs.Append(err);
        continue;
      }
      // An oversized value is reported at the local and not recorded, so locals that depend on it
      // are never woken.
      if (spendValueSize(pctx, value)) {
        // Shown at the local: a value that shares its parts (a list of
        // itself, doubled level by level) can be small in memory and still
        // too large for everything that expands it later.
        hcl::Diagnostics tooLarge;
        tooLarge.Add({hcl::Severity::Error, "Value too large",
                      Sprintf("This local's value, written out in full, would use up what is left of the %d steps "
                              "allowed for evaluating the whole configuration.",
                              {static_cast<int64_t>(pctx.EvalBudget->Limit())}),
                      entry.attr.HCL().expr.GetRange(), std::nullopt});
        errs.Append(file.HandleDiagnostics(tooLarge));
        continue;
      }
      std::string name(entry.attr.HCL().name);
      out.evaluated.insert_or_assign(name, std::move(value));
      names.push_back(std::move(name));
    }
    // Each local waiting on a name evaluated in this pass rejoins the candidates for the next
    // pass.
    for (const std::string& name : names) {
      auto waiting = remaining.waiting_.find(name);
      if (waiting == remaining.waiting_.end()) continue;
      remaining.candidates_.insert(remaining.candidates_.end(), waiting->second.begin(), waiting->second.end());
      remaining.waiting_.erase(waiting);
    }

    std::string joined;
    // The names are joined in evaluation order, for example "a, b".
    for (size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
    logger.Debugf("Evaluated %d locals (remaining %d): %s", static_cast<int64_t>(names.size()),
                  static_cast<int64_t>(remaining.Size()), joined);
    // A pass that evaluated nothing ends the loop in EvaluateLocalsBlock.
    out.evaluatedAny = !names.empty();
    out.err = errs.ErrorOrNil();
    return out;
  }
};

LocalsPassResult attemptEvaluateLocals(const CallContext& call, ParsingContext& pctx, const cwlog::Logger& logger,
                                       hclparse::File& file, RemainingLocals& remaining, const LocalsMap& evaluated) {
  return LocalsPass::run(call, pctx, logger, file, remaining, evaluated);
}

namespace {

// Every local left gets its diagnostics through the file's handlers; what
// comes back is the reason no locals are returned.
std::pair<std::optional<LocalsMap>, Error> reportUnevaluated(const cwlog::Logger& logger, hclparse::File& file,
                                                             const RemainingLocals& remaining,
                                                             LocalsMap evaluated) {
  logger.Debugf("Not all locals could be evaluated:");
  MultiError errs;
  for (const hclparse::Attribute* attr : remaining.List()) {
    // Diagnostics are computed against everything evaluated, so each message says why that
    // particular local is stuck.
    hcl::Diagnostics diags = canEvaluateLocals(attr->HCL().expr, evaluated);
    errs.Append(file.HandleDiagnostics(diags));
  }
  // When the handlers suppress every diagnostic, the locals evaluated so far come back with no
  // error.
  if (!errs.empty()) return {std::nullopt, Error::Make<CouldNotEvaluateAllLocalsError>(errs.ErrorOrNil())};
  return {std::move(evaluated), {}};
}

}  // namespace

std::pair<std::optional<LocalsMap>, Error> EvaluateLocalsBlock(const CallContext& call, ParsingContext& pctx,
                                                               const cwlog::Logger& logger, hclparse::File& file) {
  // A second locals block fails here, because multiple blocks are not allowed.
  auto [blocks, blocksErr] = file.Blocks("locals", false);
  if (blocksErr) return {std::nullopt, blocksErr};
  // No locals block gives no map rather than an empty one.
  if (blocks.empty()) {
    logger.Debugf("Did not find any locals block: skipping evaluation.");
    return {std::nullopt, {}};
  }
  logger.Debugf("Found locals block: evaluating the expressions.");
  auto [attrs, attrsErr] = blocks[0].JustAttributes();
  if (attrsErr) {
    logger.Debugf("Encountered error while decoding locals block into name expression pairs.");
    return {std::nullopt, attrsErr};
  }

  RemainingLocals remaining(std::move(attrs));
  LocalsMap evaluated;
  // This starts true so that the first pass always runs.
  bool lastPassEvaluated = true;
  int passes = 0;
  while (!remaining.Empty()) {
    // A pass that evaluated nothing means no further progress is possible, so whatever is left is
    // reported.
    if (!lastPassEvaluated) return reportUnevaluated(logger, file, remaining, std::move(evaluated));
    // The test comes before the pass, so at most kMaxLocalsPasses+1 passes run.
    if (passes > kMaxLocalsPasses) return {std::nullopt, Error::Make<MaxIterError>()};
    LocalsPassResult pass = attemptEvaluateLocals(call, pctx, logger, file, remaining, evaluated);
    ++passes;
    if (pass.err) {
      logger.Debugf("Encountered error while evaluating locals in file %s",
                    relPathForLog(pctx.RootWorkingDir, file.ConfigPath(), pctx.Writers.LogShowAbsPaths));
      // On failure the locals evaluated so far are returned together with the error.
      return {std::move(pass.evaluated), pass.err};
    }
    evaluated = std::move(pass.evaluated);
    lastPassEvaluated = pass.evaluatedAny;
  }
  return {std::move(evaluated), {}};
}

}  // namespace cw::config
