// Reading a directory's values file into one object value.
#include "config/values.h"

#include <vector>

#include "config/analysis_budget.h"
#include "config/hclparse/file.h"
#include "platform/file_status.h"
#include "platform/path.h"

namespace cw::config {

std::pair<std::shared_ptr<const hcl::Value>, Error> ReadValues(const CallContext& call, const ParsingContext& pctx,
                                                               const cwlog::Logger& logger, const std::string& dir) {
  if (dir.empty()) return {nullptr, Error::New("ReadValues: directory path cannot be empty")};
  const std::string path = platform::Join(dir, kValuesFileName);
  // Only existence is checked: a directory without the file gives no value and no error, unlike an
  // empty file, which gives the empty object.
  if (!platform::Stat(path).exists) return {nullptr, {}};
  logger.Debugf("Reading Copperwick stack values file at %s", path);
  auto [file, parseErr] = hclparse::NewParser(pctx.ParserOptions)->ParseFromFile(path);
  if (parseErr) return {nullptr, parseErr};
  // The parse is charged against the context's analysis budget by content size before any
  // evaluation, so a file past the remaining budget stops here.
  if (Error e = spendAnalysisSteps(pctx, parseSteps(file->Content().size()))) return {nullptr, e};
  auto [evalCtx, ctxErr] = newBudgetedEvalContext(call, pctx, logger, path);
  if (ctxErr) return {nullptr, ctxErr};
  // A block in the file fails here, before any attribute is evaluated.
  auto [attrs, attrsErr] = file->JustAttributes();
  if (attrsErr) return {nullptr, attrsErr};
  std::vector<hcl::ValueEntry> entries;
  MultiError errs;
  // Every attribute is tried so all failures are reported together, but a single failure discards
  // the values of the others.
  for (const hclparse::Attribute& a : attrs) {
    auto [value, err] = a.Value(evalCtx.get());
    if (err) {
      errs.Append(err);
      continue;
    }
    entries.emplace_back(std::string(a.HCL().name), std::move(value));
  }
  if (!errs.empty()) return {nullptr, errs.ErrorOrNil()};
  return {std::make_shared<const hcl::Value>(entries.empty() ? hcl::Value::EmptyObjectVal()
                                                             : hcl::Value::ObjectVal(std::move(entries))),
          {}};
}

}  // namespace cw::config
