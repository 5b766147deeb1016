// Making, cloning and narrowing parsing contexts; the default parser options.
#include "config/parsing_context.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/errors.h"
#include "cwlog/line_writer.h"
#include "hcl/value/json.h"
#include "platform/path.h"

namespace cw::config {

// Matches whole entries only: "plan" matches a Command of "plan" or a flag recorded as "plan", but
// not "-plan" or "planner".
bool IacArgs::Contains(std::string_view s) const {
  auto in = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), s) != list.end(); };
  return Command == s || in(SubCommand) || in(Flags) || in(Arguments);
}

void FeatureFlagOverrides::Store(const std::string& name, const std::string& value) {
  // The mutex is held for the write because every clone of a context shares one
  // FeatureFlagOverrides object.
  std::lock_guard lock(mu_);
  values_[name] = value;
}

std::map<std::string, std::string> FeatureFlagOverrides::All() const {
  std::lock_guard lock(mu_);
  // Returns a copy made under the lock, so callers can iterate it while other threads keep
  // storing.
  return values_;
}

std::optional<std::string> FeatureFlagOverrides::Load(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string_view PartialDecodeSectionLabel(PartialDecodeSectionType t) {
  // The order matches the enum's numbering: DependenciesBlock (0) is "dependencies" and
  // ErrorsBlock (10) is "errors".
  static constexpr std::string_view kLabels[] = {"dependencies", "dependency", "terraform", "terraform_source",
                                                 "copperwick_flags", "version_constraints", "remote_state",
                                                 "feature_flags", "engine", "exclude", "errors"};
  int i = static_cast<int>(t);
  // The bound 11 is the array's length, so a cast value of 11 or -1 gives "unknown" rather than
  // reading past the table.
  return i >= 0 && i < 11 ? kLabels[i] : "unknown";
}

ParsingContextPtr ParsingContext::Clone() const {
  // The copy constructor shares every shared_ptr field with the original.
  auto c = std::make_shared<ParsingContext>(*this);
  // EngineOptions alone gets a fresh copy, so changing the clone's engine options leaves the
  // source context's options untouched.
  if (EngineOptions) c->EngineOptions = std::make_shared<config::EngineOptions>(*EngineOptions);
  return c;
}

ParsingContextPtr ParsingContext::WithDecodeList(std::vector<PartialDecodeSectionType> list) const {
  auto c = Clone();
  c->PartialParseDecodeList = std::move(list);
  return c;
}

ParsingContextPtr ParsingContext::WithLocals(std::shared_ptr<const hcl::Value> locals) const {
  auto c = Clone();
  c->Locals = std::move(locals);
  return c;
}

ParsingContextPtr ParsingContext::WithValues(std::shared_ptr<const hcl::Value> values) const {
  auto c = Clone();
  c->Values = std::move(values);
  return c;
}

ParsingContextPtr ParsingContext::WithFeatures(std::shared_ptr<const hcl::Value> features) const {
  auto c = Clone();
  c->Features = std::move(features);
  return c;
}

ParsingContextPtr ParsingContext::WithTrackInclude(std::shared_ptr<config::TrackInclude> track) const {
  auto c = Clone();
  c->TrackInclude = std::move(track);
  return c;
}

ParsingContextPtr ParsingContext::WithParseOption(std::vector<hclparse::Option> options) const {
  auto c = Clone();
  c->ParserOptions = std::move(options);
  return c;
}

ParsingContextPtr ParsingContext::WithSkipOutputsResolution() const {
  auto c = Clone();
  c->SkipOutputsResolution = true;
  return c;
}

ParsingContextPtr ParsingContext::WithDiagnosticsSuppressed(const cwlog::Logger& logger) const {
  auto c = Clone();
  // Only debug and trace levels keep the diagnostics visible.
  bool verbose = logger.Level() == cwlog::Level::Debug || logger.Level() == cwlog::Level::Trace;
  // The non-verbose sink accepts each write and returns an empty Error, so the text is dropped
  // without the parser seeing a failure.
  cwlog::Output sink = verbose ? cwlog::StandardError() : cwlog::Output([](std::string_view) { return Error(); });
  // The writer is appended after the existing options. The true argument is the same flag
  // defaultParserOptions passes as noColor, so this output is uncoloured.
  c->ParserOptions.push_back(hclparse::WithDiagnosticsWriter(sink, true));
  return c;
}

std::pair<ParsingContextPtr, Error> ParsingContext::WithIncrementedDepth() const {
  // The check is strict: at ParseDepth 1000 a clone at 1001 is still returned, and the error comes
  // only at 1001.
  if (ParseDepth > kMaxParseDepth) return {nullptr, Error::Make<MaxParseDepthError>(ParseDepth, kMaxParseDepth)};
  auto c = Clone();
  ++c->ParseDepth;
  return {c, {}};
}

std::tuple<cwlog::Logger, ParsingContextPtr, Error> ParsingContext::WithConfigPath(const cwlog::Logger& logger,
                                                                                   const std::string& path) const {
  std::string cleaned = platform::Clean(path);
  // A relative path is resolved against this context's WorkingDir: with WorkingDir "/repo/app" and
  // path "../vpc/cfg.hcl" the result is "/repo/vpc/cfg.hcl".
  if (!platform::IsAbs(cleaned)) cleaned = platform::Clean(platform::Join(WorkingDir, cleaned));
  std::string dir = platform::Dir(cleaned);
  // In that example the directory is "/repo/vpc", which differs from "/repo/app", so log lines
  // gain prefix "/repo/vpc". A file in the same directory keeps the logger unchanged.
  cwlog::Logger out = dir != WorkingDir ? logger.WithField("prefix", dir) : logger;
  auto c = Clone();
  c->CopperwickConfigPath = cleaned;
  c->WorkingDir = dir;
  // The returned error is always empty.
  return {out, c, {}};
}

std::tuple<cwlog::Logger, ParsingContextPtr, Error> ParsingContext::WithDependencyConfigPath(
    const cwlog::Logger& logger, const std::string& path) const {
  auto [l, c, err] = WithConfigPath(logger, path);
  // The dependency form also records the resolved path as OriginalCopperwickConfigPath, so that
  // field names the dependency's own file.
  c->OriginalCopperwickConfigPath = c->CopperwickConfigPath;
  return {l, c, err};
}

namespace {

std::vector<hclparse::Option> defaultParserOptions(const cwlog::Logger& logger,
                                                   const std::vector<std::shared_ptr<const StrictControl>>& controls) {
  // Each line written is logged at error level through `logger`.
  cwlog::LineWriter lines({logger, cwlog::Level::Error, "\n", {}});
  auto formatter = logger.Formatter();
  bool noColor = formatter && formatter->DisabledColors();
  std::vector<hclparse::Option> options{hclparse::WithDiagnosticsWriter(lines.AsOutput(), noColor),
                                        hclparse::WithLogger(logger)};
  bool enforced = false;
  // A control counts as enforced when Evaluate returns a non-empty Error. Passing true asks it to
  // suppress its warning while being checked.
  for (const auto& control : controls)
    if (control && control->Name() == "bare-include" && control->Evaluate(logger, true)) enforced = true;
  // Without an enforced "bare-include" control, every parsed file passes through
  // updateBareIncludeBlock, which gives label-less include blocks the empty label.
  if (!enforced) options.push_back(hclparse::WithFileUpdate(updateBareIncludeBlock));
  return options;
}

}  // namespace

// A replaceable variable rather than a plain function, so callers can swap the option set that
// NewParsingContext installs.
std::function<std::vector<hclparse::Option>(const cwlog::Logger&,
                                            const std::vector<std::shared_ptr<const StrictControl>>&)>
    DefaultParserOptions = defaultParserOptions;

ParsingContextPtr NewParsingContext(const cwlog::Logger& logger, const std::vector<ParsingContextOption>& options) {
  auto c = std::make_shared<ParsingContext>();
  c->FilesRead = std::make_shared<std::vector<std::string>>();
  c->TerraformCliArgs = std::make_shared<IacArgs>();
  c->EvalBudget = std::make_shared<hcl::StepBudget>(kAnalysisStepBudget);
  // The options run before ParserOptions is set, so StrictControls set by an option affect the
  // defaults, and any ParserOptions an option sets are overwritten on the next line.
  for (const auto& o : options) o(*c);
  c->ParserOptions = DefaultParserOptions(logger, c->StrictControls);
  return c;
}

namespace {

bool jsonIncludeObject(const hcl::Value& v) {
  // Accepts only a known, non-null object whose "path" member is a known, non-null string.
  if (!v.IsKnown() || v.IsNull() || !v.type().IsObject()) return false;
  const hcl::Value* path = v.Find("path");
  return path && path->IsKnown() && !path->IsNull() && path->type().IsString();
}

// The JSON form of a label-less include: "include" holding one object (or a
// list of exactly one) becomes {"": that object}, the shape of a block with
// the empty label. Other documents are left as they are.
Error updateBareIncludeJSON(hclparse::File& file) {
  hcl::ValueResult doc = hcl::ValueFromJSON(file.Content());
  // Content that is not valid JSON makes the update fail with the parser's message.
  if (!doc) return Error::New(doc.error().message);
  const hcl::Value& root = doc.value();
  if (!root.IsKnown() || root.IsNull() || !root.type().IsObject()) return {};
  const hcl::Value* include = root.Find("include");
  if (!include || !include->IsKnown() || include->IsNull()) return {};
  std::optional<hcl::Value> bare;
  if (jsonIncludeObject(*include)) {
    bare = *include;
  } else if ((include->type().IsTuple() || include->type().IsList()) && include->Length() == 1 &&
             jsonIncludeObject(include->Elements()[0])) {
    bare = include->Elements()[0];
  }
  if (!bare) return {};
  std::vector<hcl::ValueEntry> entries;
  for (const hcl::ValueEntry& e : root.Entries())
    entries.emplace_back(e.first, e.first == "include" ? hcl::Value::ObjectVal({{"", *bare}}) : e.second);
  auto text = hcl::MarshalJSON(hcl::Value::ObjectVal(std::move(entries)));
  if (!text) return Error::New(text.error().message);
  return file.Update(*text);
}

}  // namespace

Error updateBareIncludeBlock(hclparse::File& file) {
  const auto& native = file.HCL().native;
  // A file without a native HCL body is treated as JSON and handled by the JSON rewrite.
  if (!native) return updateBareIncludeJSON(file);
  std::vector<int32_t> insertAt;
  for (const auto* block : native->body->blocks->items)
    if (block->type == "include" && block->labels.empty()) insertAt.push_back(block->type_range.end.byte);
  if (insertAt.empty()) return {};
  // Two label-less include blocks fail before any text is changed.
  if (insertAt.size() > 1) return Error::Make<MultipleBareIncludeBlocksErr>();
  std::string_view src = file.Content();
  std::string updated;
  // Three bytes are reserved for the space and two quotes added below.
  updated.reserve(src.size() + 3);
  const size_t at = static_cast<size_t>(insertAt.front());
  updated.append(src.substr(0, at));
  // `include {` becomes `include "" {`, giving the block the one label the decoder expects.
  updated.append(" \"\"");
  updated.append(src.substr(at));
  return file.Update(updated);
}

}  // namespace cw::config
