// The unit pipeline's entry points and stages, in the order they run.
#include "config/unit_pipeline.h"

#include <vector>

#include "config/analysis_budget.h"
#include "config/config_caches.h"
#include "config/dependencies.h"
#include "config/errors.h"
#include "config/includes.h"
#include "config/locals.h"
#include "config/partial.h"
#include "config/unit_conversion.h"
#include "config/unit_stages.h"
#include "config/values.h"
#include "hcl/syntax/static_analysis.h"
#include "hcl/value/json.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// True only for a known, non-null object whose path attribute is a known, non-null string.
bool objectWithPath(const hcl::Value& v) {
  if (!v.IsKnown() || v.IsNull() || !v.type().IsObject()) return false;
  const hcl::Value* path = v.Find("path");
  return path && path->IsKnown() && !path->IsNull() && path->type().IsString();
}

// The full decode of the file into its record. Decode errors come back
// with the partly filled record; under the render commands a decode that
// only fails on unsupported attributes counts as successful.
Error decodeFullFile(const ParsingContext& ctx, const cwlog::Logger& logger, hclparse::File& file,
                     const hcl::EvalContext* evalCtx, copperwickConfigFile& record) {
  // Even on error the record is filled as far as decoding got, and the caller goes on to convert
  // it.
  Error err = file.Decode(record, evalCtx);
  if (err) {
    const auto* diags = err.As<hclparse::DiagnosticsError>();
    // The run counts as rendering when the command-line arguments contain render-json or render.
    const bool rendering =
        ctx.TerraformCliArgs && (ctx.TerraformCliArgs->Contains("render-json") || ctx.TerraformCliArgs->Contains("render"));
    bool unsupported = false;
    if (diags) {
      // Any error-severity diagnostic whose summary contains Unsupported attribute sets the flag,
      // whatever other diagnostics are in the list.
      for (const hcl::Diagnostic& d : diags->diags)
        unsupported = unsupported || (d.severity == hcl::Severity::Error &&
                                      d.summary.find("Unsupported attribute") != std::string::npos);
    }
    // In that case the whole decode error, with every diagnostic in it, is logged as a warning and
    // cleared.
    if (diags && rendering && unsupported) {
      logger.Warnf("Failed to decode inputs %v", err);
      err = {};
    }
  }
  // Unknown values anywhere in the inputs become "", whether or not decoding succeeded.
  if (record.Inputs) record.Inputs = hcl::ReplaceUnknownsDeep(*record.Inputs, hcl::Value::StringVal(""));
  return err;
}

}  // namespace

// Writes each section type as its integer value, separated by spaces inside brackets; the result
// goes into the parsed-file cache key.
std::string decodeListText(const std::vector<PartialDecodeSectionType>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? " " : "") + std::to_string(static_cast<int>(list[i]));
  return out + "]";
}

ConfigResult ParseConfigString(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                               const std::string& configPath, std::string_view text, IncludeFromChild includeFromChild) {
  // The text is charged to the analysis budget by its size before parsing. Unlike ParseConfigFile,
  // this path neither raises the depth nor uses the parsed-file cache.
  if (Error e = spendAnalysisSteps(pctx, parseSteps(text.size()))) return {nullptr, e};
  auto [file, err] = hclparse::NewParser(pctx.ParserOptions)->ParseFromString(text, configPath);
  if (err) return {nullptr, err};
  return ParseConfig(call, pctx, logger, file, std::move(includeFromChild));
}

ConfigResult ParseConfigFile(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                             const std::string& configPath, IncludeFromChild includeFromChild) {
  // The depth is raised first, so a file that includes itself stops at the depth limit even when
  // every parse comes from the cache.
  auto [deeper, depthErr] = pctx.WithIncrementedDepth();
  if (depthErr) return {nullptr, depthErr};
  platform::FileStatus st = platform::Stat(configPath);
  // A missing file gives the not-found error; any other stat failure is wrapped together with its
  // message.
  if (!st.exists) {
    if (st.notFound) return {nullptr, Error::Make<CopperwickConfigNotFoundError>(configPath)};
    return {nullptr, Errorf("failed to get file info: %w", {Error::New(st.error)})};
  }
  // The key joins the path, working directory, include, decode list and modification time with
  // dashes, with "nil" for absent parts. A change to the file's modification time therefore gives
  // a new key.
  const std::string key =
      Sprintf("%v-%v-%v-%v-%v", {configPath, deeper->WorkingDir,
                                 includeFromChild ? includeFromChild->String() : std::string("nil"),
                                 deeper->PartialParseDecodeList.empty() ? std::string("nil")
                                                                        : decodeListText(deeper->PartialParseDecodeList),
                                 st.modTimeMicros});
  std::shared_ptr<RunCaches> caches = runCachesOf(call);
  std::shared_ptr<hclparse::File> file;
  // Whether or not the parse is cached, the content size is still charged below.
  if (auto cached = caches->ParsedFiles.Get(key)) {
    file = *cached;
  } else {
    auto [parsed, parseErr] = hclparse::NewParser(deeper->ParserOptions)->ParseFromFile(configPath);
    if (parseErr) return {nullptr, parseErr};
    file = parsed;
    caches->ParsedFiles.Put(key, file);
  }
  // Re-reading a file is work too: a file that includes or reads itself
  // costs its size once per level until the budget or the depth runs out.
  if (Error e = spendAnalysisSteps(*deeper, parseSteps(file->Content().size()))) return {nullptr, e};
  return ParseConfig(call, *deeper, logger, file, std::move(includeFromChild));
}

ConfigResult ParseConfig(const CallContext& call, const ParsingContext& pctx, const cwlog::Logger& logger,
                         const std::shared_ptr<hclparse::File>& file, IncludeFromChild includeFromChild) {
  // Each pipeline run costs a fixed number of steps, on top of the charges for parsing.
  if (Error e = spendAnalysisSteps(pctx, kPipelineRunSteps)) return {nullptr, e};
  if (Error e = DetectDeprecatedConfigurations(call, pctx, logger, *file)) return {nullptr, e};

  MultiError errs;
  // The clone leaves the caller's context unchanged. TrackInclude is cleared so that only this
  // file's own includes set it.
  ParsingContextPtr ctx = pctx.Clone();
  ctx->TrackInclude = nullptr;

  // A failure to read the IAM options is collected, and parsing goes on.
  errs.Append(setIAMRoleOptions(call, *ctx, logger, file, includeFromChild));

  // Values are read from the configuration file's directory; a failure here ends the parse.
  auto [values, valuesErr] = ReadValues(call, *ctx, logger, platform::Dir(file->ConfigPath()));
  if (valuesErr) return {nullptr, valuesErr};
  ctx->Values = values;

  auto [base, baseErr] = DecodeBaseBlocks(call, *ctx, logger, file, includeFromChild);
  // Errors from the base blocks are collected and logged, and any base that came back is still
  // used.
  if (baseErr) {
    errs.Append(baseErr);
    logger.Warnf("Telemetry error during base blocks parsing: %v", baseErr);
  }
  if (base) {
    ctx->TrackInclude = base->TrackInclude;
    ctx->Features = base->FeatureFlags;
    ctx->Locals = base->Locals;
  }

  // Dependencies already decoded in the context are reused. With SkipOutput set, a failed decode
  // that produced nothing leaves a dynamic value in DecodedDependencies instead of nothing.
  if (!ctx->DecodedDependencies) {
    auto [deps, depsErr] = decodeAndRetrieveOutputs(call, *ctx, logger, *file);
    errs.Append(depsErr);
    if (depsErr && ctx->SkipOutput && !deps) deps = std::make_shared<const hcl::Value>(hcl::Value::DynamicVal());
    ctx->DecodedDependencies = deps;
  }

  auto [evalCtx, evalErr] = newBudgetedEvalContext(call, *ctx, logger, file->ConfigPath());
  errs.Append(evalErr);

  copperwickConfigFile record;
  // Decode errors are collected, and conversion still runs on the partly filled record.
  errs.Append(decodeFullFile(*ctx, logger, *file, evalCtx.get(), record));

  auto [config, convertErr] = convertToCopperwickConfig(call, *ctx, file->ConfigPath(), record);
  errs.Append(convertErr);
  // Without a configuration, only the collected errors are returned. Without includes, the
  // unmerged configuration is returned.
  if (!config) return {nullptr, errs.ErrorOrNil()};

  if (!ctx->TrackInclude) return {config, errs.ErrorOrNil()};
  auto [merged, mergeErr] = handleInclude(call, *ctx, logger, config, false);
  // A merge failure returns the unmerged configuration together with the errors.
  if (mergeErr) {
    errs.Append(mergeErr);
    return {config, errs.ErrorOrNil()};
  }
  if (!merged) return {config, errs.ErrorOrNil()};
  // The merged result gets the processed includes, and this file's own locals and exclude replace
  // whatever the merge produced.
  merged->ProcessedIncludes = ctx->TrackInclude->CurrentMap;
  merged->Locals = config->Locals;
  merged->Exclude = config->Exclude;
  return {merged, errs.ErrorOrNil()};
}

std::pair<std::optional<DecodedBaseBlocks>, Error> DecodeBaseBlocks(const CallContext& call,
                                                                    const ParsingContext& pctx,
                                                                    const cwlog::Logger& logger,
                                                                    const std::shared_ptr<hclparse::File>& file,
                                                                    IncludeFromChild includeFromChild) {
  // Only failures of the evaluation context or of the feature flag decode end this early. Include,
  // default, flag value and locals errors are collected.
  auto [evalCtx, evalErr] = newBudgetedEvalContext(call, pctx, logger, file->ConfigPath());
  if (evalErr) return {std::nullopt, evalErr};

  MultiError errs;
  copperwickIncludeMultiple includes;
  errs.Append(file->Decode(includes, evalCtx.get()));
  auto [track, trackErr] = trackIncludes(pctx, includes.Include, std::move(includeFromChild));
  errs.Append(trackErr);

  copperwickFeatureFlags flags;
  if (Error e = file->Decode(flags, evalCtx.get())) return {std::nullopt, e};
  MultiError missingDefaults;
  // Every flag without a default is reported, in flag order, within one grouped error.
  for (const auto& f : flags.FeatureFlags) {
    if (f && !f->Default)
      missingDefaults.Append(
          Errorf("feature flag %s does not have a default value in %s", {f->Name, file->ConfigPath()}));
  }
  errs.Append(missingDefaults.ErrorOrNil());
  auto [features, featuresErr] = featureFlagsValue(pctx, flags.FeatureFlags);
  errs.Append(featuresErr);
  auto featureValue = std::make_shared<const hcl::Value>(std::move(features));

  // Locals are evaluated with the tracked includes and these feature values in scope.
  ParsingContextPtr localsCtx = pctx.WithTrackInclude(track);
  localsCtx->Features = featureValue;
  auto [locals, localsErr] = EvaluateLocalsBlock(call, *localsCtx, logger, *file);
  errs.Append(localsErr);

  DecodedBaseBlocks out;
  out.TrackInclude = track;
  // Locals are always set: to the evaluated object, or to an empty object when evaluation gave
  // nothing.
  out.Locals = std::make_shared<const hcl::Value>(locals ? LocalsObject(*locals) : hcl::Value::EmptyObjectVal());
  out.FeatureFlags = featureValue;
  return {std::move(out), errs.ErrorOrNil()};
}

bool detectInputsUsage(const hclparse::File& file) {
  const auto& native = file.HCL().native;
  if (!native || !native->body) return false;
  // Only the expressions of top-level attributes are searched. A reference such as
  // dependency.vpc.inputs.cidr has inputs as its third step, so it is found.
  for (const hcl::syntax::Attribute* attr : native->body->attributes->items) {
    for (const hcl::Traversal& ref : hcl::syntax::Variables(*attr->expr)) {
      if (ref.size() >= 3 && hcl::RootName(ref) == "dependency" && ref[2].IsAttr() && ref[2].name == "inputs")
        return true;
    }
  }
  return false;
}

bool detectBareIncludeUsage(const hclparse::File& file) {
  // JSON files are read as values. include must be a single object with a string path, or a list
  // or tuple holding exactly one such object. JSON that cannot be parsed counts as no bare
  // include.
  if (hclparse::IsJSONPath(file.ConfigPath())) {
    hcl::ValueResult doc = hcl::ValueFromJSON(file.Content());
    if (!doc) return false;
    const hcl::Value& root = doc.value();
    if (!root.IsKnown() || root.IsNull() || !root.type().IsObject()) return false;
    const hcl::Value* include = root.Find("include");
    if (!include || !include->IsKnown() || include->IsNull()) return false;
    if (include->type().IsObject()) return objectWithPath(*include);
    if (include->type().IsTuple() || include->type().IsList())
      return include->Length() == 1 && objectWithPath(include->Elements()[0]);
    return false;
  }
  const auto& native = file.HCL().native;
  if (!native || !native->body) return false;
  // In native syntax, any top-level include block without a label counts.
  for (const hcl::syntax::Block* block : native->body->blocks->items)
    if (block->type == "include" && block->labels.empty()) return true;
  return false;
}

Error DetectDeprecatedConfigurations(const CallContext&, const ParsingContext& pctx, const cwlog::Logger& logger,
                                     const hclparse::File& file) {
  // Reading inputs from dependencies is always an error. A bare include is decided by the first
  // strict control named bare-include, whose Evaluate result is returned; if no such control
  // exists, that is itself an error.
  if (detectInputsUsage(file)) {
    return Error::New(
        "Reading inputs from dependencies is no longer supported. To acquire values from dependencies, use outputs "
        "(dependency.foo.outputs.bar) instead.");
  }
  if (detectBareIncludeUsage(file)) {
    for (const auto& control : pctx.StrictControls)
      if (control && control->Name() == "bare-include") return control->Evaluate(logger, false);
    return Error::New("failed to find control bare-include");
  }
  return {};
}

std::string GetDefaultConfigPath(const std::string& workingDir) {
  // A path that exists and is not a directory is taken as the configuration file itself. Otherwise
  // the JSON name is tried before the default name, and the default path is returned even when it
  // does not exist.
  platform::FileStatus st = platform::Stat(workingDir);
  if (st.exists && !st.isDirectory) return workingDir;
  for (const char* name : {kDefaultJSONConfigName, kDefaultConfigName}) {
    std::string candidate = platform::Join(workingDir, name);
    if (platform::Stat(candidate).exists) return candidate;
  }
  return platform::Join(workingDir, kDefaultConfigName);
}

Error setIAMRoleOptions(const CallContext& call, ParsingContext& ctx, const cwlog::Logger& logger,
                        const std::shared_ptr<hclparse::File>& file, const IncludeFromChild& includeFromChild) {
  const RoleOptions& original = ctx.OriginalIAMRoleOptions;
  // When the original role options have a role ARN, they are used whole and the file is not read.
  if (!original.RoleARN.empty()) {
    ctx.IAMRoleOptions = original;
    return {};
  }
  // The cache key is the file's full content plus the include, so the same text under the same
  // include is partially parsed only once while the cache holds it.
  const std::string key =
      Sprintf("%v-%v", {std::string(file->Content()), includeFromChild ? includeFromChild->String() : "<nil>"});
  RoleOptions fromFile;
  if (auto cached = IAMRoleCache().Get(key)) {
    fromFile = *cached;
  } else {
    // Only the CopperwickFlags section is decoded, to get the role ARN and web identity token. A
    // file that yields no partial configuration caches empty options.
    ParsingContextPtr flagsCtx = ctx.WithDecodeList({PartialDecodeSectionType::CopperwickFlags});
    auto [partial, err] = CopperwickConfigFromPartialConfig(call, *flagsCtx, logger, file, includeFromChild);
    if (err) return err;
    if (partial) {
      fromFile.RoleARN = partial->IamRole;
      fromFile.WebIdentityToken = partial->IamWebIdentityToken;
    }
    IAMRoleCache().Put(key, fromFile);
  }
  if (!original.RoleARN.empty()) fromFile.RoleARN = original.RoleARN;
  // Each non-empty original setting overrides the file's value; a zero duration or empty text
  // leaves the file's value in place.
  if (original.AssumeRoleDuration != 0) fromFile.AssumeRoleDuration = original.AssumeRoleDuration;
  if (!original.AssumeRoleSessionName.empty()) fromFile.AssumeRoleSessionName = original.AssumeRoleSessionName;
  if (!original.WebIdentityToken.empty()) fromFile.WebIdentityToken = original.WebIdentityToken;
  ctx.IAMRoleOptions = fromFile;
  return {};
}

}  // namespace cw::config
