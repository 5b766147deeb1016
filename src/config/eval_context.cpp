// Assembling a file's evaluation context: variables, the cached Terraform table, the built-ins, the predefined functions.
#include "config/eval_context.h"

#include <list>
#include <shared_mutex>
#include <unordered_map>

#include "config/adapters.h"
#include "config/builtins_aws.h"
#include "config/builtins_commands.h"
#include "config/builtins_paths.h"
#include "config/builtins_read_config.h"
#include "config/builtins_sops.h"
#include "config/builtins_process.h"
#include "config/builtins_text.h"
#include "config/builtins_tfvars.h"
#include "config/exposed_includes.h"
#include "hclfuncs/library.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {

namespace {

// Terraform tables by base directory. Building one makes ~120 functions,
// and a context is built several times per edit, always for a handful of
// directories; the least recently built table goes once there are too many.
class TerraformTableCache {
 public:
  // Gets its result in two phases. A lookup under the shared lock serves hits, and a miss builds
  // the table with no lock held. The exclusive lock is then taken only to insert and evict, so
  // every caller for one directory ends up sharing a single table.
  std::shared_ptr<const hcl::FunctionMap> Get(const std::string& baseDir) {
    {
      // A shared lock lets concurrent hits run in parallel. Its scope ends before the build, so a
      // slow build never blocks readers.
      std::shared_lock lock(mu_);
      auto it = tables_.find(baseDir);
      if (it != tables_.end()) return it->second;
    }
    // Two threads that miss the same directory may both build a table here; only one of the
    // results is kept.
    auto table = std::make_shared<const hcl::FunctionMap>(hclfuncs::TerraformFunctions({baseDir}));
    std::unique_lock lock(mu_);
    // emplace leaves an existing entry in place, so the thread that loses the race returns the
    // winner's table and its own copy is dropped.
    auto [it, inserted] = tables_.emplace(baseDir, table);
    if (!inserted) return it->second;
    // Only new keys are queued, so order_ and tables_ always hold the same keys. A hit never
    // requeues its key, so eviction follows insertion order. For example, inserting a 33rd table
    // evicts the first one inserted, even if it was just read.
    order_.push_back(baseDir);
    if (order_.size() > kMaxTables) {
      // Callers that still hold the evicted shared_ptr keep a valid table; only the cache's own
      // reference goes.
      tables_.erase(order_.front());
      order_.pop_front();
    }
    return table;
  }

 private:
  // Caps both tables_ and order_ at 32 entries.
  static constexpr size_t kMaxTables = 32;
  std::shared_mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const hcl::FunctionMap>> tables_;
  std::list<std::string> order_;
};

// A function-local static, constructed on first call; C++ makes that initialization thread-safe.
TerraformTableCache& terraformTables() {
  static TerraformTableCache cache;
  return cache;
}

// The built-ins that depend on nothing but fixed data, made once.
const std::vector<std::pair<std::string, hcl::Function>>& staticBuiltins() {
  // Built once on first use. These entries take no binding, so every context shares the same
  // function objects.
  static const std::vector<std::pair<std::string, hcl::Function>> functions = {
      {"get_terraform_commands_that_need_vars", StaticListFunction(TerraformCommandsNeedVars)},
      {"get_terraform_commands_that_need_locking", StaticListFunction(TerraformCommandsNeedLocking)},
      {"get_terraform_commands_that_need_input", StaticListFunction(TerraformCommandsNeedInput)},
      {"get_terraform_commands_that_need_parallelism", StaticListFunction(TerraformCommandsNeedParallelism)},
      {"get_default_retryable_errors", StaticListFunction(DefaultRetryableErrors)},
  };
  // Returns a reference to the static vector, which lives until the program exits.
  return functions;
}

// Adds the built-ins computed from the parsing context and the arguments.
void addBuiltins(hcl::FunctionMap& f, const BuiltinBindingPtr& b) {
  // Every entry captures the same binding b, so all built-ins of one context see one copy of the
  // parsing context and one logger.
  f["get_aws_account_alias"] = NothingToTextFunction(b, GetAWSAccountAlias);
  f["get_aws_account_id"] = NothingToTextFunction(b, GetAWSAccountID);
  f["get_aws_caller_identity_arn"] = NothingToTextFunction(b, GetAWSCallerIdentityARN);
  f["get_aws_caller_identity_user_id"] = NothingToTextFunction(b, GetAWSCallerIdentityUserID);
  f["find_in_parent_folders"] = TextsToTextFunction(b, FindInParentFolders);
  f["path_relative_to_include"] = TextsToTextFunction(b, PathRelativeToInclude);
  f["path_relative_from_include"] = TextsToTextFunction(b, PathRelativeFromInclude);
  f["get_parent_copperwick_dir"] = TextsToTextFunction(b, GetParentCopperwickDir);
  f["mark_as_read"] = TextsToTextFunction(b, MarkAsRead);
  f["get_platform"] = NothingToTextFunction(b, GetPlatform);
  f["get_copperwick_dir"] = NothingToTextFunction(b, GetCopperwickDir);
  f["get_original_copperwick_dir"] = NothingToTextFunction(b, GetOriginalCopperwickDir);
  f["get_terraform_command"] = NothingToTextFunction(b, GetTerraformCommand);
  f["get_copperwick_source_cli_flag"] = NothingToTextFunction(b, GetCopperwickSourceCliFlag);
  f["get_terraform_cli_args"] = NothingToTextsFunction(b, GetTerraformCliArgs);
  f["constraint_check"] = TextsToBoolFunction(b, ConstraintCheck);
  f["startswith"] = TextsToBoolFunction(b, StartsWith);
  f["endswith"] = TextsToBoolFunction(b, EndsWith);
  f["strcontains"] = TextsToBoolFunction(b, StrContains);
  f["timecmp"] = TextsToNumberFunction(b, TimeCmp);
  f["read_copperwick_config"] = ReadConfigFunction(b, ParseCopperwickConfig);
  f["sops_decrypt_file"] = TextsToTextFunction(b, SopsDecryptFile);
  f["run_cmd"] = TextsToTextFunction(b, RunCommand);
  f["get_env"] = TextsToTextFunction(b, GetEnvironmentVariable);
  f["read_tfvars_file"] = TextsToTextFunction(b, ReadTFVarsFile);
  f["get_repo_root"] = NothingToTextFunction(b, GetRepoRoot);
  f["get_path_from_repo_root"] = NothingToTextFunction(b, GetPathFromRepoRoot);
  f["get_path_to_repo_root"] = NothingToTextFunction(b, GetPathToRepoRoot);
  f["get_working_dir"] = NothingToTextFunction(b, GetWorkingDir);
  // The static list is assigned last, so it overwrites any same-named entry set above.
  for (const auto& [name, fn] : staticBuiltins()) f[name] = fn;
}

}  // namespace

// A thin wrapper around the process-wide cache, keyed by the exact baseDir text.
std::shared_ptr<const hcl::FunctionMap> TerraformFunctionsFor(const std::string& baseDir) {
  return terraformTables().Get(baseDir);
}

std::pair<std::shared_ptr<hcl::EvalContext>, Error> createCopperwickEvalContext(const CallContext& call,
                                                                                const ParsingContext& ctx,
                                                                                const cwlog::Logger& logger,
                                                                                const std::string& configPath) {
  // Each call builds a fresh context, so variables and functions set here never leak into another
  // file's context.
  auto eval = std::make_shared<hcl::EvalContext>();
  // Every evaluation of one analysis draws from the analysis's budget, also
  // those a built-in starts on its own.
  if (ctx.EvalBudget) eval->SetBudget(ctx.EvalBudget);
  hcl::FunctionMap& functions = eval->Functions();
  // Copies the cached table into this context's own map, so the assignments below never change the
  // shared table.
  functions = *TerraformFunctionsFor(platform::Dir(configPath));
  // The binding holds its own shared copy of ctx, which keeps it independent of the caller's ctx
  // lifetime.
  auto binding = std::make_shared<const BuiltinBinding>(BuiltinBinding{call, std::make_shared<const ParsingContext>(ctx), logger});
  addBuiltins(functions, binding);
  // Predefined functions are assigned last, so they replace any Terraform function or built-in
  // with the same name.
  for (const auto& [name, f] : ctx.PredefinedFunctions) functions[name] = f;

  auto& vars = eval->Variables();
  // Each variable is set only when its pointer is non-null, and it is copied in rather than
  // referenced.
  if (ctx.Locals) vars["local"] = *ctx.Locals;
  if (ctx.Features) vars["feature"] = *ctx.Features;
  if (ctx.Values) vars["values"] = *ctx.Values;
  if (ctx.DecodedDependencies) vars["dependency"] = *ctx.DecodedDependencies;

  // Includes are resolved after the other variables are set. A failure here therefore discards a
  // context that is otherwise complete.
  auto [include, err] = ExposedIncludesValue(call, ctx, logger);
  if (err) {
    // An empty PartialParseDecodeList marks a full parse, where the failure is returned along with
    // a null context.
    if (ctx.PartialParseDecodeList.empty()) {
      return {nullptr, Errorf("could not resolve exposed includes for eval context in %s: %w", {configPath, err})};
    }
    // During a partial parse the failure is only logged, and the context is still returned without
    // an include variable.
    logger.Debugf("Could not resolve exposed includes for eval context in %s (partial parse): %v", configPath, err);
  } else if (include) {
    // A nullopt result, meaning no includes or none exposed, leaves include unset.
    vars["include"] = std::move(*include);
  }
  return {eval, {}};
}

}  // namespace cw::config
