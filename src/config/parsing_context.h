// The record every parse and evaluation step receives: run settings, values computed so far, sections to decode.
//
// A context is treated as immutable once built: every With... operation
// clones it and changes the clone. Clones share FilesRead, TrackInclude,
// the value references and the FeatureFlags map; Env and SourceMap are copied.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "config/hclparse/file.h"
#include "config/model.h"
#include "cwlog/logger.h"
#include "hcl/eval/budget.h"
#include "hcl/eval/context.h"
#include "hcl/eval/eval.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// Byte sinks for the output of commands run on behalf of a configuration.
struct Writers {
  cwlog::Output Writer;
  cwlog::Output ErrWriter;
  bool LogShowAbsPaths = false;
  bool LogDisableErrorSummary = false;
};

// The parsed command line of the IaC command being run.
struct IacArgs {
  std::string Command;
  std::vector<std::string> SubCommand;
  std::vector<std::string> Flags;
  std::vector<std::string> Arguments;

  // True when `s` is the command, a sub-command, a flag or an argument.
  bool Contains(std::string_view s) const;
};

// The include blocks of the file being parsed.
struct TrackInclude {
  IncludeConfigsMap CurrentMap;
  // The include of the child through which this file is parsed, if any.
  std::shared_ptr<const IncludeConfig> Original;
  IncludeConfigs CurrentList;
};

struct EngineOptions {
  std::string CachePath;
  std::string LogLevel;
  bool SkipChecksumCheck = false;
  bool NoEngine = false;
};

// Feature-flag values from the command line, shared by every clone.
class FeatureFlagOverrides {
 public:
  void Store(const std::string& name, const std::string& value);
  std::optional<std::string> Load(const std::string& name) const;
  // A snapshot of every value.
  std::map<std::string, std::string> All() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> values_;
};

struct Experiment {
  std::string Name;
  bool Enabled = false;
};

// A named control that fails (returns an error) when it is enforced.
class StrictControl {
 public:
  virtual ~StrictControl() = default;
  virtual std::string Name() const = 0;
  virtual Error Evaluate(const cwlog::Logger& logger, bool suppressWarning) const = 0;
};

struct ProviderCacheOptions {
  std::string Dir;
  std::string Hostname;
  std::string Token;
  std::vector<std::string> RegistryNames;
  int Port = 0;
  bool Enabled = false;
};

// The sections a partial parse decodes.
enum class PartialDecodeSectionType : int {
  DependenciesBlock = 0,
  DependencyBlock = 1,
  TerraformBlock = 2,
  TerraformSource = 3,
  CopperwickFlags = 4,
  TerraformVersionConstraints = 5,
  RemoteStateBlock = 6,
  FeatureFlagsBlock = 7,
  EngineBlock = 8,
  ExcludeBlock = 9,
  ErrorsBlock = 10,
};
// "dependencies", "dependency", ..., "errors"; "unknown" for any other value.
std::string_view PartialDecodeSectionLabel(PartialDecodeSectionType t);

struct ParsingContext;
using ParsingContextPtr = std::shared_ptr<ParsingContext>;

// Replaces the conversion step of the unit pipeline when set.
struct copperwickConfigFile;
using ConvertToCopperwickConfigFunc = std::function<std::pair<std::shared_ptr<CopperwickConfig>, Error>(
    const ParsingContext& ctx, const std::string& configPath, const copperwickConfigFile& file)>;

struct ParsingContext {
  config::Writers Writers;
  std::shared_ptr<IacArgs> TerraformCliArgs;
  std::shared_ptr<config::TrackInclude> TrackInclude;
  std::shared_ptr<config::EngineConfig> EngineConfig;
  std::shared_ptr<config::EngineOptions> EngineOptions;
  std::shared_ptr<FeatureFlagOverrides> FeatureFlags;
  std::shared_ptr<std::vector<std::string>> FilesRead;
  std::shared_ptr<const void> Telemetry;
  std::shared_ptr<const hcl::Value> DecodedDependencies;
  std::shared_ptr<const hcl::Value> Values;
  std::shared_ptr<const hcl::Value> Features;
  std::shared_ptr<const hcl::Value> Locals;
  std::map<std::string, std::string> Env;
  std::map<std::string, std::string> SourceMap;
  hcl::FunctionMap PredefinedFunctions;
  config::ConvertToCopperwickConfigFunc ConvertToCopperwickConfigFunc;
  std::string CopperwickConfigPath;
  std::string OriginalCopperwickConfigPath;
  std::string WorkingDir;
  std::string RootWorkingDir;
  std::string DownloadDir;
  std::string Source;
  std::string TerraformCommand;
  std::string OriginalTerraformCommand;
  std::string AuthProviderCmd;
  std::string TFPath;
  std::string ScaffoldRootFileName;
  std::string CopperwickStackConfigPath;
  std::string TofuImplementation;
  RoleOptions IAMRoleOptions;
  RoleOptions OriginalIAMRoleOptions;
  std::vector<Experiment> Experiments;
  std::vector<std::shared_ptr<const StrictControl>> StrictControls;
  std::vector<PartialDecodeSectionType> PartialParseDecodeList;
  std::vector<hclparse::Option> ParserOptions;
  // The steps every evaluation and parse of this analysis draws from, shared
  // by all clones: a document's whole analysis (locals passes, included and
  // re-read files, every expression) is bounded, not only each expression.
  std::shared_ptr<hcl::StepBudget> EvalBudget;
  config::ProviderCacheOptions ProviderCacheOptions;
  int MaxFoldersToCheck = 0;
  int ParseDepth = 0;
  bool TFPathExplicitlySet = false;
  bool SkipOutput = false;
  bool ForwardTFStdout = false;
  bool JSONLogFormat = false;
  bool Debug = false;
  bool AutoInit = false;
  bool Headless = false;
  bool BackendBootstrap = false;
  bool CheckDependentUnits = false;
  bool NoDependencyFetchOutputFromState = false;
  bool UsePartialParseConfigCache = false;
  bool SkipOutputsResolution = false;
  bool NoStackValidate = false;

  // A new context with every field copied; Env, SourceMap, EngineOptions
  // and the provider cache's registry names are copies, all other
  // references are shared.
  ParsingContextPtr Clone() const;

  ParsingContextPtr WithDecodeList(std::vector<PartialDecodeSectionType> list) const;
  ParsingContextPtr WithLocals(std::shared_ptr<const hcl::Value> locals) const;
  ParsingContextPtr WithValues(std::shared_ptr<const hcl::Value> values) const;
  ParsingContextPtr WithFeatures(std::shared_ptr<const hcl::Value> features) const;
  ParsingContextPtr WithTrackInclude(std::shared_ptr<config::TrackInclude> track) const;
  ParsingContextPtr WithParseOption(std::vector<hclparse::Option> options) const;
  ParsingContextPtr WithSkipOutputsResolution() const;
  // The options followed by a diagnostics writer that discards (or writes
  // to standard error when `logger` is at debug or trace level).
  ParsingContextPtr WithDiagnosticsSuppressed(const cwlog::Logger& logger) const;
  // A clone one parse deeper; MaxParseDepthError past kMaxParseDepth.
  std::pair<ParsingContextPtr, Error> WithIncrementedDepth() const;
  // A clone for the configuration at `path` (relative to WorkingDir), and
  // the logger with "prefix" = its directory when that directory differs.
  std::tuple<cwlog::Logger, ParsingContextPtr, Error> WithConfigPath(const cwlog::Logger& logger,
                                                                     const std::string& path) const;
  // WithConfigPath, then OriginalCopperwickConfigPath = the new path.
  std::tuple<cwlog::Logger, ParsingContextPtr, Error> WithDependencyConfigPath(const cwlog::Logger& logger,
                                                                               const std::string& path) const;
};

inline constexpr int kMaxParseDepth = 1000;

// The steps one analysis may take (NewParsingContext's EvalBudget): five
// times one expression's bound, about a second and a half of the costliest
// evaluation on this project's machines; a realistic unit takes about ten
// thousand.
inline constexpr uint64_t kAnalysisStepBudget = 5 * hcl::kMaxEvalSteps;

using ParsingContextOption = std::function<void(ParsingContext&)>;

// A context with an empty shared FilesRead list, an empty argument record
// and a fresh EvalBudget of kAnalysisStepBudget, the options applied in
// order, then ParserOptions = DefaultParserOptions(logger, StrictControls).
ParsingContextPtr NewParsingContext(const cwlog::Logger& logger, const std::vector<ParsingContextOption>& options = {});

// The default parser options: a diagnostics writer logging error
// diagnostics line by line at error level through `logger`, the parser's
// logger, and the bare-include update hook unless a "bare-include" strict
// control is enforced. Replaceable (tests and tools swap it).
extern std::function<std::vector<hclparse::Option>(const cwlog::Logger&,
                                                   const std::vector<std::shared_ptr<const StrictControl>>&)>
    DefaultParserOptions;

// Gives the label-less top-level include block the empty label, so that
// the decoder (which wants one label) accepts it; in JSON, "include"
// holding one object (or a list of one) becomes {"": object}. A second
// label-less block is MultipleBareIncludeBlocksErr. Files without such a
// block are left as they are.
Error updateBareIncludeBlock(hclparse::File& file);

}  // namespace cw::config
