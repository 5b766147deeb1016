// The configuration library's error records, each with its exact message; callers find them in a chain with Error::As.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/error.h"

namespace cw::config {

// Where users report library bugs (named in MaxIterError's message).
inline constexpr const char* kIssueTrackerURL = "https://copperwick.dev/issues";
// The documentation the no-outputs hint points to.
inline constexpr const char* kMockOutputsDocURL = "https://copperwick.dev/docs/features/stacks#unapplied-dependency-and-mock-outputs";
// A documentation link for the dependencies block, kept in the same form as the two link constants
// above.
inline constexpr const char* kDependenciesBlockDocURL = "https://copperwick.dev/docs/reference/config-blocks-and-attributes#dependencies";

// A validation failure whose message is the whole text.
struct InvalidArgError : ErrorDetail {
  // The message is taken by value and moved in, so passing a temporary costs no copy.
  explicit InvalidArgError(std::string m) : message(std::move(m)) {}
  // Returns the stored text exactly as given, with no prefix or formatting added.
  std::string Message() const override { return message; }
  std::string message;
};

// Holds one path, moved in at construction, which the message reports.
struct IncludedConfigMissingPathError : ErrorDetail {
  explicit IncludedConfigMissingPathError(std::string p) : config_path(std::move(p)) {}
  std::string Message() const override;
  std::string config_path;
};

// The constructor takes the include path first and the source path second; passing them the other
// way round swaps the two in the message.
struct IncludeConfigNotFoundError : ErrorDetail {
  IncludeConfigNotFoundError(std::string include, std::string source)
      : IncludePath(std::move(include)), SourcePath(std::move(source)) {}
  std::string Message() const override;
  std::string IncludePath, SourcePath;
};

// Three paths in constructor order: the config, then the first-level include, then the
// second-level include. All three are public and read when the message is built.
struct TooManyLevelsOfInheritanceError : ErrorDetail {
  TooManyLevelsOfInheritanceError(std::string config, std::string first, std::string second)
      : ConfigPath(std::move(config)), FirstLevelIncludePath(std::move(first)), SecondLevelIncludePath(std::move(second)) {}
  std::string Message() const override;
  std::string ConfigPath, FirstLevelIncludePath, SecondLevelIncludePath;
};

// Carries only the path. Unlike the output-parsing records below, it wraps no Error, so Error::As
// finds nothing beneath it.
struct CouldNotResolveCopperwickConfigInFileError : ErrorDetail {
  explicit CouldNotResolveCopperwickConfigInFileError(std::string p) : path(std::move(p)) {}
  std::string Message() const override;
  std::string path;
};

// strategy keeps the rejected text exactly as given, so the message can quote it.
struct InvalidMergeStrategyTypeError : ErrorDetail {
  explicit InvalidMergeStrategyTypeError(std::string s) : strategy(std::move(s)) {}
  std::string Message() const override;
  std::string strategy;
};

// Dir is a list, so one record can report several directories at once.
struct DependencyDirNotFoundError : ErrorDetail {
  explicit DependencyDirNotFoundError(std::vector<std::string> d) : Dir(std::move(d)) {}
  std::string Message() const override;
  std::vector<std::string> Dir;
};

// BlockName likewise holds every name passed in, not just the first.
struct DuplicatedGenerateBlocksError : ErrorDetail {
  explicit DuplicatedGenerateBlocksError(std::vector<std::string> n) : BlockName(std::move(n)) {}
  std::string Message() const override;
  std::vector<std::string> BlockName;
};

// Cause is plain text rather than a wrapped Error, so Error::As cannot walk past this record to an
// underlying failure.
struct TFVarFileNotFoundError : ErrorDetail {
  TFVarFileNotFoundError(std::string file, std::string cause) : File(std::move(file)), Cause(std::move(cause)) {}
  std::string Message() const override;
  std::string File, Cause;
};

// Expected is text, so it can describe more than one acceptable count. Actual is the number
// received, as a 64-bit integer.
struct WrongNumberOfParamsError : ErrorDetail {
  WrongNumberOfParamsError(std::string func, std::string expected, int64_t actual)
      : Func(std::move(func)), Expected(std::move(expected)), Actual(actual) {}
  std::string Message() const override;
  std::string Func, Expected;
  int64_t Actual;
};

// Both types are carried as text names, not as type objects.
struct InvalidParameterTypeError : ErrorDetail {
  InvalidParameterTypeError(std::string expected, std::string actual)
      : Expected(std::move(expected)), Actual(std::move(actual)) {}
  std::string Message() const override;
  std::string Expected, Actual;
};

// Path, File and Cause follow constructor order. Cause is text only here as well.
struct ParentFileNotFoundError : ErrorDetail {
  ParentFileNotFoundError(std::string path, std::string file, std::string cause)
      : Path(std::move(path)), File(std::move(file)), Cause(std::move(cause)) {}
  std::string Message() const override;
  std::string Path, File, Cause;
};

// Example holds a sample call for the message to show. ActualNumParams is the number of arguments
// received.
struct InvalidGetEnvParamsError : ErrorDetail {
  InvalidGetEnvParamsError(std::string example, int64_t actual) : Example(std::move(example)), ActualNumParams(actual) {}
  std::string Message() const override;
  std::string Example;
  int64_t ActualNumParams;
};

// EnvVar is the variable name, moved in at construction.
struct EnvVarNotFoundError : ErrorDetail {
  explicit EnvVarNotFoundError(std::string v) : EnvVar(std::move(v)) {}
  std::string Message() const override;
  std::string EnvVar;
};

// EnvName keeps the rejected name as given.
struct InvalidEnvParamNameError : ErrorDetail {
  explicit InvalidEnvParamNameError(std::string n) : EnvName(std::move(n)) {}
  std::string Message() const override;
  std::string EnvName;
};

// description says what was left empty, so one record type serves every such check.
struct EmptyStringNotAllowedError : ErrorDetail {
  explicit EmptyStringNotAllowedError(std::string d) : description(std::move(d)) {}
  std::string Message() const override;
  std::string description;
};

// Has no fields, so every instance produces the same message.
struct ConflictingRunCmdCacheOptionsError : ErrorDetail {
  std::string Message() const override;
};

// Path is moved in at construction and reported by the message.
struct CopperwickConfigNotFoundError : ErrorDetail {
  explicit CopperwickConfigNotFoundError(std::string p) : Path(std::move(p)) {}
  std::string Message() const override;
  std::string Path;
};

// Three texts in constructor order: the module path, its source URL, then CopperwickSource.
struct InvalidSourceURLError : ErrorDetail {
  InvalidSourceURLError(std::string modulePath, std::string url, std::string source)
      : ModulePath(std::move(modulePath)), ModuleSourceURL(std::move(url)), CopperwickSource(std::move(source)) {}
  std::string Message() const override;
  std::string ModulePath, ModuleSourceURL, CopperwickSource;
};

// The same as InvalidSourceURLError but without the CopperwickSource text.
struct InvalidSourceURLWithMapError : ErrorDetail {
  InvalidSourceURLWithMapError(std::string modulePath, std::string url)
      : ModulePath(std::move(modulePath)), ModuleSourceURL(std::move(url)) {}
  std::string Message() const override;
  std::string ModulePath, ModuleSourceURL;
};

// Keeps only the URL that could not be parsed.
struct ParsingModulePathError : ErrorDetail {
  explicit ParsingModulePathError(std::string url) : ModuleSourceURL(std::move(url)) {}
  std::string Message() const override;
  std::string ModuleSourceURL;
};

// SourceFilePath names the file whose format was rejected.
struct InvalidSopsFormatError : ErrorDetail {
  explicit InvalidSopsFormatError(std::string p) : SourceFilePath(std::move(p)) {}
  std::string Message() const override;
  std::string SourceFilePath;
};

// name stores the constructor argument l, moved in.
struct InvalidIncludeKeyError : ErrorDetail {
  explicit InvalidIncludeKeyError(std::string l) : name(std::move(l)) {}
  std::string Message() const override;
  std::string name;
};

// Path is moved in at construction and reported by the message.
struct DependencyFileNotFoundError : ErrorDetail {
  explicit DependencyFileNotFoundError(std::string p) : Path(std::move(p)) {}
  std::string Message() const override;
  std::string Path;
};

// Same shape as DependencyFileNotFoundError: a single Path.
struct DependencyConfigNotFound : ErrorDetail {
  explicit DependencyConfigNotFound(std::string p) : Path(std::move(p)) {}
  std::string Message() const override;
  std::string Path;
};

// Err is the underlying failure and Path is the location whose output it concerns; both are moved
// in.
struct CopperwickOutputParsingError : ErrorDetail {
  CopperwickOutputParsingError(Error err, std::string path) : Err(std::move(err)), Path(std::move(path)) {}
  std::string Message() const override;
  // For an empty Err this returns nullptr, so a chain walk stops here. Otherwise it returns the
  // member's address, which stays valid only while this record lives.
  const Error* Cause() const override { return Err ? &Err : nullptr; }
  Error Err;
  std::string Path;
};

// Same layout as the parsing error above: a wrapped Err plus one Path.
struct CopperwickOutputEncodingError : ErrorDetail {
  CopperwickOutputEncodingError(Error err, std::string path) : Err(std::move(err)), Path(std::move(path)) {}
  std::string Message() const override;
  // Exposes Err to Error::As only when it is set; an empty Err yields nullptr.
  const Error* Cause() const override { return Err ? &Err : nullptr; }
  Error Err;
  std::string Path;
};

// Wraps one Err together with a list of paths, so a single failure can cover several outputs.
struct CopperwickOutputListEncodingError : ErrorDetail {
  CopperwickOutputListEncodingError(Error err, std::vector<std::string> paths) : Err(std::move(err)), Paths(std::move(paths)) {}
  std::string Message() const override;
  // The same chaining rule: nullptr when Err is empty, otherwise the member's address.
  const Error* Cause() const override { return Err ? &Err : nullptr; }
  Error Err;
  std::vector<std::string> Paths;
};

// Four texts in constructor order: the target's name and path, then the target's config and the
// current config.
struct CopperwickOutputTargetNoOutputs : ErrorDetail {
  CopperwickOutputTargetNoOutputs(std::string name, std::string path, std::string targetConfig, std::string currentConfig)
      : targetName(std::move(name)), targetPath(std::move(path)), targetConfig(std::move(targetConfig)),
        currentConfig(std::move(currentConfig)) {}
  std::string Message() const override;
  // The exit code is fixed at 1 whatever the fields hold. It is declared without override.
  int ExitCode() const { return 1; }
  std::string targetName, targetPath, targetConfig, currentConfig;
};

// paths keeps the order the caller gave, which the message can follow.
struct DependencyCycleError : ErrorDetail {
  explicit DependencyCycleError(std::vector<std::string> p) : paths(std::move(p)) {}
  std::string Message() const override;
  std::vector<std::string> paths;
};

// DependencyName identifies the dependency whose config path was rejected.
struct DependencyInvalidConfigPathError : ErrorDetail {
  explicit DependencyInvalidConfigPathError(std::string n) : DependencyName(std::move(n)) {}
  std::string Message() const override;
  std::string DependencyName;
};

// Depth is the depth reached and Max the limit, both as 64-bit integers.
struct MaxParseDepthError : ErrorDetail {
  MaxParseDepthError(int64_t depth, int64_t max) : Depth(depth), Max(max) {}
  std::string Message() const override;
  int64_t Depth, Max;
};

// code is a number, not a name; the message is built from that number alone.
struct InvalidPartialBlockName : ErrorDetail {
  explicit InvalidPartialBlockName(int64_t c) : code(c) {}
  std::string Message() const override;
  int64_t code;
};

// Has no fields, so the message is the same for every instance.
struct MultipleBareIncludeBlocksErr : ErrorDetail {
  std::string Message() const override;
};

// The item's text form is moved in at construction.
struct IncludeIsNotABlockErr : ErrorDetail {
  explicit IncludeIsNotABlockErr(std::string item) : parsed(std::move(item)) {}
  std::string Message() const override;
  std::string parsed;  // the parsed item in its default text form
};

// Wraps the failure that stopped local evaluation, and has no other fields.
struct CouldNotEvaluateAllLocalsError : ErrorDetail {
  explicit CouldNotEvaluateAllLocalsError(Error err) : Err(std::move(err)) {}
  std::string Message() const override;
  // Returns nullptr for an empty Err, so Error::As stops here; otherwise the wrapped failure is
  // reachable.
  const Error* Cause() const override { return Err ? &Err : nullptr; }
  Error Err;
};

// Has no fields, so every instance yields the same message.
struct MaxIterError : ErrorDetail {
  std::string Message() const override;
};

}  // namespace cw::config
