// The messages of the configuration library's error records.
#include "config/errors.h"

#include "support/goformat.h"

namespace cw::config {

std::string IncludedConfigMissingPathError::Message() const {
  // The configuration that holds the include block missing its path.
  return Sprintf("The include configuration in %s must specify a 'path' parameter", {config_path});
}
std::string IncludeConfigNotFoundError::Message() const {
  // The include that was not found comes first, then the file that referenced it.
  return Sprintf("Include configuration not found: %s (referenced from: %s)", {IncludePath, SourcePath});
}
std::string TooManyLevelsOfInheritanceError::Message() const {
  // The three paths in order: the configuration, its include, and that include's own include.
  return Sprintf("%s includes %s, which itself includes %s. Only one level of includes is allowed.",
                 {ConfigPath, FirstLevelIncludePath, SecondLevelIncludePath});
}
std::string CouldNotResolveCopperwickConfigInFileError::Message() const {
  return "Could not find Copperwick configuration settings in " + path;
}
std::string InvalidMergeStrategyTypeError::Message() const {
  // The unknown strategy is followed by the four valid names, written out inline.
  return Sprintf("Include merge strategy %s is unknown. Valid strategies are: %s, %s, %s, %s",
                 {strategy, "no_merge", "shallow", "deep", "deep_map_only"});
}
std::string DependencyDirNotFoundError::Message() const {
  // Dir is printed with %v, so a list of paths appears in its default form.
  return Sprintf("Found paths in the 'dependencies' block that do not exist: %v", {Dir});
}
std::string DuplicatedGenerateBlocksError::Message() const {
  return Sprintf("Detected generate blocks with the same name: %v", {BlockName});
}
std::string TFVarFileNotFoundError::Message() const {
  return Sprintf("TFVarFileNotFound: Could not find a %s. Cause: %s.", {File, Cause});
}
std::string WrongNumberOfParamsError::Message() const {
  // The expected count is formatted as text with %s, while the actual count uses %d.
  return Sprintf("Expected %s params for function %s, but got %d", {Expected, Func, Actual});
}
std::string InvalidParameterTypeError::Message() const {
  return Sprintf("Expected param of type %s but got %s", {Expected, Actual});
}
std::string ParentFileNotFoundError::Message() const {
  return Sprintf("ParentFileNotFoundError: Could not find a %s in any of the parent folders of %s. Cause: %s.",
                 {File, Path, Cause});
}
std::string InvalidGetEnvParamsError::Message() const {
  return Sprintf("InvalidGetEnvParamsError: Expected one or two parameters (%s) for get_env but got %d.",
                 {Example, ActualNumParams});
}
std::string EnvVarNotFoundError::Message() const {
  return Sprintf("EnvVarNotFoundError: Required environment variable %s - not found", {EnvVar});
}
std::string InvalidEnvParamNameError::Message() const {
  return Sprintf("InvalidEnvParamNameError: Invalid environment variable name - (%s) ", {EnvName});
}
std::string EmptyStringNotAllowedError::Message() const {
  return "Empty string value is not allowed for " + description;
}
std::string ConflictingRunCmdCacheOptionsError::Message() const {
  return "The --copperwick-global-cache and --copperwick-no-cache options cannot be used together. Choose one "
         "caching option for run_cmd.";
}
std::string CopperwickConfigNotFoundError::Message() const {
  // %q prints the path quoted, so spaces or an empty path are visible in the message.
  return Sprintf("You attempted to run copperwick in a folder that does not contain a copperwick.hcl file. Please "
                 "add a copperwick.hcl file and try again.\n\nPath: %q",
                 {Path});
}
std::string InvalidSourceURLError::Message() const {
  // The three values are, in order: the --source value, the module's location, and the module's
  // source URL.
  return Sprintf("The --source parameter is set to '%s', but the source URL in the module at '%s' is invalid: "
                 "'%s'. Note that the module URL must have a double-slash to separate the repo URL from the path "
                 "within the repo!",
                 {CopperwickSource, ModulePath, ModuleSourceURL});
}
std::string InvalidSourceURLWithMapError::Message() const {
  return Sprintf("The --source-map parameter was passed in, but the source URL in the module at '%s' is invalid: "
                 "'%s'. Note that the module URL must have a double-slash to separate the repo URL from the path "
                 "within the repo!",
                 {ModulePath, ModuleSourceURL});
}
std::string ParsingModulePathError::Message() const {
  return Sprintf("Unable to obtain the module path from the source URL '%s'. Ensure that the URL is in a "
                 "supported format.",
                 {ModuleSourceURL});
}
std::string InvalidSopsFormatError::Message() const {
  return Sprintf("File %s is not a valid format or encoding. Copperwick will only decrypt yaml or json files in "
                 "UTF-8 encoding.",
                 {SourceFilePath});
}
std::string InvalidIncludeKeyError::Message() const {
  return Sprintf("There is no include block in the current config with the label '%s'", {name});
}
std::string DependencyFileNotFoundError::Message() const { return "Dependency file not found: " + Path; }
// Unlike DependencyFileNotFoundError, this message has no prefix: only the path and "does not
// exist".
std::string DependencyConfigNotFound::Message() const { return Path + " does not exist"; }
std::string CopperwickOutputParsingError::Message() const {
  return Sprintf("Could not parse output from copperwick config %s. Underlying error: %s", {Path, Err});
}
std::string CopperwickOutputEncodingError::Message() const {
  return Sprintf("Could not encode output from copperwick config %s. Underlying error: %s", {Path, Err});
}
std::string CopperwickOutputListEncodingError::Message() const {
  return Sprintf("Could not encode output from list of copperwick configs %v. Underlying error: %s", {Paths, Err});
}
std::string CopperwickOutputTargetNoOutputs::Message() const {
  // The hint shows a sample block built from the target's name and path. For a target named "vpc",
  // the mock line reads vpc_output = "mock-vpc-output". The two documentation links follow.
  std::string hint = "\nIf this dependency is accessed before the outputs are ready (which can happen during the "
                     "planning phase of an unapplied stack), consider using mock_outputs:\n\n";
  hint += "dependency \"" + targetName + "\" {\n";
  hint += "    config_path = \"" + targetPath + "\"\n\n";
  hint += "    mock_outputs = {\n";
  hint += "        " + targetName + "_output = \"mock-" + targetName + "-output\"\n";
  hint += "    }\n}\n\n";
  hint += "For more info, see:\n" + std::string(kMockOutputsDocURL) + "\n\n";
  hint += "If you do not require outputs from your dependency, consider using the dependencies block instead:\n";
  hint += std::string(kDependenciesBlockDocURL) + "\n";
  return Sprintf("%s is a dependency of %s but detected no outputs. Either the target module has not been applied "
                 "yet, or the module has no outputs.\n%s",
                 {targetConfig, currentConfig, hint});
}
std::string DependencyCycleError::Message() const {
  std::string out = "Found a dependency cycle between modules: ";
  // The paths are joined by " -> ", so ["a","b","a"] gives "...modules: a -> b -> a"; an empty
  // list leaves only the prefix.
  for (size_t i = 0; i < paths.size(); ++i) out += (i ? " -> " : "") + paths[i];
  return out;
}
std::string DependencyInvalidConfigPathError::Message() const {
  return Sprintf("dependency %q has invalid config_path", {DependencyName});
}
std::string MaxParseDepthError::Message() const {
  // The maximum comes first and the current depth second in the message text.
  return Sprintf("maximum parse depth of %d exceeded (current depth: %d). This usually indicates circular includes "
                 "or extremely deep config nesting.",
                 {Max, Depth});
}
std::string InvalidPartialBlockName::Message() const {
  // The unrecognized section code is shown as a number.
  return Sprintf("Unrecognized partial block code %d. This is most likely an error in copperwick. Please file a bug "
                 "report on the project repository.",
                 {code});
}
std::string MultipleBareIncludeBlocksErr::Message() const {
  return "Multiple bare include blocks (include blocks without label) is not supported.";
}
std::string IncludeIsNotABlockErr::Message() const { return "Parsed include is not a block: " + parsed; }
std::string CouldNotEvaluateAllLocalsError::Message() const { return "Could not evaluate all locals in block."; }
std::string MaxIterError::Message() const {
  // The issue tracker link is appended after the message.
  return "Maximum iterations reached in attempting to evaluate locals. This is most likely a bug in Copperwick. "
         "Please file an issue on the project: " +
         std::string(kIssueTrackerURL);
}

}  // namespace cw::config
