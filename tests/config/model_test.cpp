// Methods of the configuration records: merge strategies, hooks, var files, engine and error rules, source URLs.
#include "config/model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/errorconfig.h"
#include "config/errors.h"
#include "config/generate.h"
#include "config/remote_state.h"
#include "config/remote_state_lookup.h"
#include "config/source_url.h"

namespace cw::config {
namespace {

// Exercises the configuration records' own methods, each test building records in memory and
// checking results and error messages exactly. Covered are the include merge strategy and its text
// form, hook validation order, var-file collection against a real temporary directory, dependency
// path merging, engine defaults, field metadata, retry rule compilation, source URL rewriting
// through a source map, remote state conversion, generate setting texts and the working-directory
// move done by the remote state lookup. The var-file and lookup tests capture log output by giving
// the logger a callback that appends to a local string.
TEST(IncludeConfig, MergeStrategy) {
  // An absent `written` means the attribute was never set, and an empty `error` means success,
  // since Message() of a successful result compares equal to "" in every row.
  struct Case {
    std::optional<std::string> written;
    MergeStrategyType want;
    const char* error;
  };
  // The nullopt row shows Shallow is the default; the "Deep" row fails although lowercase deep is
  // listed as valid, so matching is case sensitive, and a failed lookup still returns NoMerge.
  const Case cases[] = {
      {std::nullopt, MergeStrategyType::Shallow, ""},
      {"deep_map_only", MergeStrategyType::DeepMapOnly, ""},
      {"no_merge", MergeStrategyType::NoMerge, ""},
      {"Deep", MergeStrategyType::NoMerge,
       "Include merge strategy Deep is unknown. Valid strategies are: no_merge, shallow, deep, deep_map_only"},
  };
  for (const Case& c : cases) {
    IncludeConfig inc;
    inc.MergeStrategy = c.written;
    auto [got, err] = inc.GetMergeStrategy();
    EXPECT_EQ(got, c.want) << c.written.value_or("<absent>");
    EXPECT_EQ(err.Message(), c.error);
    // An Error is truthy only on failure, so the Is check runs just for the "Deep" row.
    if (err) {
      EXPECT_TRUE(err.Is<InvalidMergeStrategyTypeError>());
    }
  }
  // IncludeString takes a pointer and prints nil for a null one.
  EXPECT_EQ(IncludeString(nullptr), "IncludeConfig{nil}");
  // The expected text prints Path, Expose and MergeStrategy, with nil for the absent strategy; the
  // "root" string does not appear in it.
  IncludeConfig shown{true, std::nullopt, "root", "../root.hcl"};
  EXPECT_EQ(shown.String(), "IncludeConfig{Path = ../root.hcl, Expose = true, MergeStrategy = nil}");
}

TEST(TerraformConfig, HookValidation) {
  auto hook = [](std::string name, std::vector<std::string> execute) {
    Hook h;
    h.Name = std::move(name);
    h.Execute = std::move(execute);
    return h;
  };
  struct Case {
    const char* name;
    TerraformConfig tf;
    const char* error;
  };
  // Only the first execute element is checked: an empty list or a leading "" fails, while ["echo",
  // ""] in laterEmpty passes.
  TerraformConfig emptyExecute;
  emptyExecute.BeforeHooks = {hook("b", {})};
  TerraformConfig firstEmpty;
  firstEmpty.AfterHooks = {hook("a", {"", "echo"})};
  TerraformConfig laterEmpty;
  laterEmpty.AfterHooks = {hook("a", {"echo", ""})};
  // AfterHooks is assigned first and both hooks are invalid, yet the expected message names
  // "before", so before hooks are validated ahead of after hooks.
  TerraformConfig order;
  order.AfterHooks = {hook("after", {})};
  order.BeforeHooks = {hook("before", {})};
  const Case cases[] = {
      {"empty execute fails", emptyExecute, "Error with hook b. Need at least one non-empty argument in 'execute'."},
      {"empty first element fails", firstEmpty, "Error with hook a. Need at least one non-empty argument in 'execute'."},
      {"later empty element passes", laterEmpty, ""},
      {"before hooks are checked first", order,
       "Error with hook before. Need at least one non-empty argument in 'execute'."},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateHooks(&c.tf).Message(), c.error) << c.name;
  // A null config is no error, and GetBeforeHooks on null gives an empty list.
  EXPECT_FALSE(ValidateHooks(nullptr));
  EXPECT_TRUE(GetBeforeHooks(nullptr).empty());
}

TEST(TerraformExtraArguments, VarFiles) {
  // Optional var files are checked on disk, so a real file is written here; missing.tfvars is
  // never created.
  auto dir = std::filesystem::temp_directory_path() / "cw-varfiles-test";
  std::filesystem::create_directories(dir);
  std::string present = (dir / "present.tfvars").string();
  std::ofstream(present) << "x = 1\n";
  std::string log;
  cwlog::Logger logger = cwlog::New({cwlog::WithOutput([&](std::string_view b) {
                                       log.append(b);
                                       return Error();
                                     }),
                                     cwlog::WithLevel(cwlog::Level::Debug)});
  TerraformExtraArguments args;
  // Required [a, b, a] comes back with one "a" and with "b" first, so duplicates are dropped and
  // first-seen order is not kept.
  args.RequiredVarFiles = std::vector<std::string>{"a", "b", "a"};
  args.OptionalVarFiles = std::vector<std::string>{present, (dir / "missing.tfvars").string(), "b"};
  // "b" is both required and (as a missing optional file) skipped; the
  // existing optional file follows the required ones.
  EXPECT_EQ(args.GetVarFiles(logger), (std::vector<std::string>{"b", "a", present}));
  EXPECT_NE(log.find("Skipping var-file " + (dir / "missing.tfvars").string() + " as it does not exist"),
            std::string::npos)
      << log;
  // Only EXPECT checks come before this line, so the directory is removed even when one of them
  // fails.
  std::filesystem::remove_all(dir);
}

// Merge appends each path of the argument not already present, keeping the existing order: [b, c]
// merged with [a, b] gives [b, c, a]; null changes nothing.
TEST(ModuleDependencies, MergeAppendsMissingPathsInOrder) {
  ModuleDependencies into{{"b", "c"}};
  ModuleDependencies other{{"a", "b"}};
  into.Merge(&other);
  EXPECT_EQ(into.Paths, (std::vector<std::string>{"b", "c", "a"}));
  into.Merge(nullptr);
  EXPECT_EQ(into.Paths.size(), 3u);
}

TEST(CopperwickConfig, EngineOptionsDefaultTypeIsRpc) {
  CopperwickConfig cfg;
  EXPECT_FALSE(cfg.EngineOptions().first);
  // Absent and empty Type both fall back to "rpc" and an absent Meta gives an empty map; Engine is
  // recreated on each pass so the first Type cannot carry over.
  for (std::optional<std::string> type : {std::optional<std::string>(), std::optional<std::string>("")}) {
    cfg.Engine = std::make_shared<EngineConfig>();
    cfg.Engine->Source = "github.com/x/engine";
    cfg.Engine->Type = type;
    auto [opts, err] = cfg.EngineOptions();
    ASSERT_TRUE(opts);
    EXPECT_EQ(opts->Type, "rpc");
    EXPECT_TRUE(opts->Meta.empty());
  }
  // A Meta that is a string rather than a map makes EngineOptions return an error in the pair's
  // second member.
  cfg.Engine->Meta = hcl::Value::StringVal("not a map");
  EXPECT_TRUE(cfg.EngineOptions().second);
}

TEST(CopperwickConfig, FieldMetadata) {
  CopperwickConfig cfg;
  hcl::PlainMap found{{"found_in_file", hcl::PlainValue{std::string("/u/copperwick.hcl")}}};
  cfg.SetFieldMetadata("iam_role", found);
  cfg.SetFieldMetadataMap("locals", std::map<std::string, int>{{"x", 1}}, found);
  auto role = cfg.GetFieldMetadata("iam_role");
  ASSERT_TRUE(role);
  EXPECT_EQ(role->at("found_in_file"), "/u/copperwick.hcl");
  EXPECT_TRUE(cfg.GetMapFieldMetadata("locals", "x"));
  EXPECT_FALSE(cfg.GetMapFieldMetadata("locals", "y"));
}

TEST(ErrorsConfig, Compilation) {
  auto retry = [](int64_t attempts, int64_t sleep, std::vector<std::string> patterns) {
    auto r = std::make_shared<RetryBlock>();
    r->Label = "net";
    r->MaxAttempts = attempts;
    r->SleepIntervalSec = sleep;
    r->RetryableErrors = std::move(patterns);
    return r;
  };
  struct Case {
    const char* name;
    std::shared_ptr<RetryBlock> block;
    const char* error;  // prefix of the message
  };
  // Rows: MaxAttempts below 1 fails, SleepIntervalSec below 0 fails, zero sleep passes, and a
  // pattern must compile; the bad-pattern message continues with the regex library's own text,
  // hence prefix matching.
  const Case cases[] = {
      {"zero attempts", retry(0, 1, {}), "cannot have less than 1 max retry in errors.retry \"net\", but you specified 0"},
      {"negative sleep", retry(1, -1, {}),
       "cannot sleep for less than 0 seconds in errors.retry \"net\", but you specified -1"},
      {"zero sleep passes", retry(1, 0, {".*"}), ""},
      {"bad pattern", retry(1, 0, {"("}), "invalid retry pattern \"(\" in block \"net\": "},
  };
  for (const Case& c : cases) {
    ErrorsConfig errors;
    errors.Retry = {c.block};
    auto [compiled, err] = CompileErrorsConfig(&errors);
    // An empty expected prefix makes this check pass trivially, so success rows rely on the next
    // line: a compiled result exists exactly when no error is expected.
    EXPECT_EQ(err.Message().substr(0, std::string(c.error).size()), c.error) << c.name;
    EXPECT_EQ(compiled.has_value(), std::string(c.error).empty()) << c.name;
  }
  // A leading "!" marks a negative pattern and is stripped before compiling.
  auto [p, err] = errorconfig::CompilePattern("!.*timeout.*");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->Negative);
  EXPECT_EQ(p->Pattern->pattern(), ".*timeout.*");
}

TEST(SourceURL, OverrideMapAndDefault) {
  auto withSource = [](std::optional<std::string> src) {
    CopperwickConfig cfg;
    if (src) {
      cfg.Terraform = std::make_shared<TerraformConfig>();
      cfg.Terraform->Source = src;
    }
    return cfg;
  };
  const std::map<std::string, std::string> map{
      {"git::ssh://git@github.com/org/modules.git", "/local/modules"},
      {"github.com/org/tagged", "git::https://mirror/tagged.git?ref=v2"}};
  struct Case {
    const char* name;
    std::string override;
    std::optional<std::string> source;
    std::map<std::string, std::string> sourceMap;
    const char* want;
    const char* error;
  };
  // Traces: an override beats any map; no source and no override give "."; modules.git//vpc maps
  // to /local/modules//vpc; tagged//net puts //net before the mapped ?ref=v2 query; a source
  // without // takes modules from the address, giving /local/modules//modules; an unmatched source
  // is returned unchanged.
  const Case cases[] = {
      {"nothing gives the current directory", "", std::nullopt, {}, ".", ""},
      {"override wins", "/override", "x//y", map, "/override", ""},
      {"no map keeps the source", "", "git::ssh://git@github.com/org/modules.git//vpc?ref=v1", {},
       "git::ssh://git@github.com/org/modules.git//vpc?ref=v1", ""},
      {"mapped with sub-directory", "", "git::ssh://git@github.com/org/modules.git//vpc", map, "/local/modules//vpc", ""},
      {"query of the mapped value stays last", "", "github.com/org/tagged//net", map,
       "git::https://mirror/tagged.git//net?ref=v2", ""},
      {"module path from the address", "", "git::ssh://git@github.com/org/modules.git", map, "/local/modules//modules",
       ""},
      {"unmapped source unchanged", "", "github.com/other/x//y", map, "github.com/other/x//y", ""},
  };
  for (const Case& c : cases) {
    auto [got, err] = GetTerraformSourceURL(c.override, c.sourceMap, "/u/copperwick.hcl", withSource(c.source));
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(err.Message(), c.error) << c.name;
  }
}

TEST(RemoteState, Conversion) {
  ConfigFile file;
  file.BackendConfig = hcl::Value::ObjectVal({{"bucket", hcl::Value::StringVal("b")},
                                              {"key", hcl::Value::Unknown(hcl::Type::String())}});
  // BackendName is unset, so the conversion returns an error together with a usable Config, and
  // the unknown key value becomes an empty string.
  auto [cfg, err] = ConvertConfigFile(file);
  ASSERT_TRUE(cfg);
  EXPECT_EQ(err.Message(), "the remote_state.backend field cannot be empty");
  EXPECT_EQ(std::get<std::string>(cfg->BackendConfig.at("key").data), "");
  EXPECT_FALSE(cfg->Encryption);
  file.BackendName = "s3";
  // A null Encryption value leaves Encryption empty, the same as an absent one.
  file.Encryption = hcl::Value::Null(hcl::Type::Dynamic());
  auto [ok, okErr] = ConvertConfigFile(file);
  EXPECT_FALSE(okErr);
  EXPECT_FALSE(ok->Encryption);
  EXPECT_EQ(NewRemoteState(ok)->backend, "s3");
}

// Empty input gets its own message; only a non-empty unknown text is quoted back.
TEST(Generate, SettingTexts) {
  EXPECT_EQ(GenerateConfigExistsFromString("overwrite_copperwick").first, GenerateConfigExists::OverwriteCopperwick);
  EXPECT_EQ(GenerateConfigExistsFromString("bogus").second.Message(), "bogus is not a valid value for generate if_exists");
  EXPECT_EQ(GenerateConfigExistsFromString("").second.Message(), "Received unknown value for if_exists");
  EXPECT_EQ(GenerateConfigDisabledFromString("").second.Message(), "Received unknown value for if_disabled");
  EXPECT_EQ(GenerateConfigDisabledFromString("remove").first, GenerateConfigDisabled::Remove);
}

}  // namespace
}  // namespace cw::config

namespace cw::config {
namespace {

// GetRemoteState changes the parsing context in place: with a remote_state block and a source with
// a //sub-directory, WorkingDir moves under DownloadDir and ends in that sub-directory.
TEST(RemoteStateLookup, MovesTheWorkingDirectoryUnderTheDownloadDirectory) {
  std::string log;
  auto logger = cwlog::New({cwlog::WithOutput([&](std::string_view b) {
                              log.append(b);
                              return Error();
                            }),
                            cwlog::WithLevel(cwlog::Level::Debug)});
  auto ctx = NewParsingContext(logger);
  ctx->WorkingDir = "/units/app";
  ctx->DownloadDir = "/units/app/.cache";
  CopperwickConfig cfg;
  // No RemoteState gives a null result and no error, only the debug log line.
  auto [none, e1] = GetRemoteState(cfg, logger, *ctx);
  EXPECT_FALSE(none || e1);
  EXPECT_NE(log.find("Did not find remote `remote_state` block in the config"), std::string::npos);

  cfg.RemoteState = NewRemoteState(std::make_shared<Config>());
  cfg.Terraform = std::make_shared<TerraformConfig>();
  cfg.Terraform->Source = "git::https://example.com/modules.git//net/vpc?ref=v1";
  auto [rs, e2] = GetRemoteState(cfg, logger, *ctx);
  EXPECT_TRUE(rs);
  EXPECT_FALSE(e2);
  // rfind at position 0 matches only at the start, so this is a prefix check; what lies between
  // .cache/ and /net/vpc is left unchecked.
  EXPECT_EQ(ctx->WorkingDir.rfind("/units/app/.cache/", 0), 0u) << ctx->WorkingDir;
  EXPECT_TRUE(ctx->WorkingDir.ends_with("/net/vpc")) << ctx->WorkingDir;
  EXPECT_EQ(ModuleWorkingDir("/d", "/units/app", "x//y"), ModuleWorkingDir("/d", "/units/app", "x//y"));
}

}  // namespace
}  // namespace cw::config
