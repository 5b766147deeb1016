// Directory, include-relative and parent-folder built-ins.
#include "config/builtins_paths.h"

#include <algorithm>
#include <optional>

#include "config/errors.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {

namespace {

constexpr const char* kDefaultConfigName = "copperwick.hcl";
constexpr const char* kDefaultJSONConfigName = "copperwick.hcl.json";

// Only the exists flag that Stat reports is consulted.
bool fileExists(const std::string& path) { return platform::Stat(path).exists; }

// The unit file of a directory: its JSON form when that exists.
std::string defaultConfigPath(const std::string& dir) {
  // When both files are present in dir, the .json path wins; when neither is, the plain
  // copperwick.hcl path is returned anyway.
  std::string json = platform::Join(dir, kDefaultJSONConfigName);
  if (fileExists(json)) return json;
  return platform::Join(dir, kDefaultConfigName);
}

// The include the include-relative functions work from: the include this
// file is read through, else the only include, else the one named by the
// single argument. nullopt (without error) when the file has none.
std::pair<std::optional<IncludeConfig>, Error> selectInclude(const TrackInclude& track, const Texts& args) {
  // An include that the file is read through takes priority over everything else, and the argument
  // is then ignored, even when CurrentMap has entries.
  if (track.Original) return {*track.Original, {}};
  if (track.CurrentMap.empty()) return {std::nullopt, {}};
  // With a single tracked include, that include is returned whatever argument was passed.
  if (track.CurrentMap.size() == 1) return {track.CurrentMap.begin()->second, {}};
  // The message names path_relative_from_include whichever function asked.
  if (args.size() != 1) {
    return {std::nullopt, Error::Make<WrongNumberOfParamsError>("path_relative_from_include", "1",
                                                                static_cast<int64_t>(args.size()))};
  }
  // With several includes, the argument is looked up as the include's key; an unknown key fails
  // with InvalidIncludeKeyError.
  auto it = track.CurrentMap.find(args[0]);
  if (it == track.CurrentMap.end()) return {std::nullopt, Error::Make<InvalidIncludeKeyError>(args[0])};
  return {it->second, {}};
}

// The directory of an include's file, resolved against `configDir`.
std::string includeDir(const IncludeConfig& include, const std::string& configDir) {
  // A relative include directory is joined onto configDir. For example, include path "../root.hcl"
  // with configDir "/repo/app" gives the join of "/repo/app" and "..".
  std::string dir = platform::Dir(include.Path);
  if (!platform::IsAbs(dir)) dir = platform::Join(configDir, dir);
  return dir;
}

// The path that leads from `base` to `target`; an empty side counts as ".".
std::pair<std::string, Error> relativePath(std::string target, std::string base) {
  if (target.empty()) target = ".";
  if (base.empty()) base = ".";
  // Rel gives nullopt when no relative path can be formed; that is reported as a plain error
  // naming both sides.
  auto rel = platform::Rel(base, target);
  if (!rel) return {"", Error::New("Rel: can't make " + target + " relative to " + base)};
  return {*rel, {}};
}

// Evaluates the strict controls that guard searching for the root unit file.
Error evaluateRootFileControls(const ParsingContext& ctx, const cwlog::Logger& logger) {
  for (const auto& control : ctx.StrictControls) {
    // Null entries and controls with any other name are skipped.
    if (!control || control->Name() != "root-copperwick-hcl") continue;
    // The first failing control stops the loop, and its error is wrapped with exit code 1.
    if (Error err = control->Evaluate(logger, false)) return Error::Make<ExitCodeError>(err, 1);
  }
  return {};
}

}  // namespace

std::pair<std::string, Error> FindInParentFolders(const CallContext&, const ParsingContext& ctx,
                                                  const cwlog::Logger& logger, const Texts& args) {
  if (args.size() > 2) {
    return {"", Error::Make<WrongNumberOfParamsError>("find_in_parent_folders", "0, 1, or 2",
                                                      static_cast<int64_t>(args.size()))};
  }
  const bool named = !args.empty();
  const std::string fileToFind = named ? args[0] : kDefaultConfigName;
  // The controls run only when the default unit file is sought, either with no argument or with
  // that name given explicitly. Searching for copperwick.hcl.json by name does not trigger them.
  if (!named || fileToFind == kDefaultConfigName) {
    if (Error err = evaluateRootFileControls(ctx, logger)) return {"", err};
  }

  // The search starts from the configuration's directory, but each step first moves to its parent,
  // which is why that directory itself is never examined.
  std::string previous = platform::Dir(ctx.CopperwickConfigPath);
  // A MaxFoldersToCheck of zero or less skips the loop and fails straight away with the
  // exceeded-limit error.
  for (int i = 0; i < ctx.MaxFoldersToCheck; ++i) {
    std::string current = platform::Dir(previous);
    // Dir of the root returns the root itself, which is how the top is detected. For
    // /a/b/copperwick.hcl the loop checks /a, then /, and only on the third pass sees Dir("/") ==
    // "/". With a limit of 2 the loop ends first, so the fallback is not used.
    if (current == previous) {
      if (args.size() == 2) return {args[1], {}};
      return {"", Error::Make<ParentFileNotFoundError>(ctx.CopperwickConfigPath, fileToFind,
                                                       "Traversed all the way to the root")};
    }
    // A named file is joined as given; the default name goes through defaultConfigPath, so the
    // JSON form is tried in each folder first.
    std::string candidate = named ? platform::Join(current, args[0]) : defaultConfigPath(current);
    if (fileExists(candidate)) return {candidate, {}};
    previous = std::move(current);
  }
  // Unlike reaching the root, using up the limit ignores any fallback argument.
  return {"", Error::Make<ParentFileNotFoundError>(
                  ctx.CopperwickConfigPath, fileToFind,
                  Sprintf("Exceeded maximum folders to check (%d)", {ctx.MaxFoldersToCheck}))};
}

std::pair<std::string, Error> PathRelativeToInclude(const CallContext&, const ParsingContext& ctx,
                                                    const cwlog::Logger&, const Texts& args) {
  const auto& track = ctx.TrackInclude;
  // This function returns "." early when nothing is tracked, or when there is no original include
  // and CurrentList is empty. Selection itself then looks at CurrentMap.
  if (!track || (!track->Original && track->CurrentList.empty())) return {".", {}};
  auto [include, err] = selectInclude(*track, args);
  if (err) return {"", err};
  if (!include) return {".", {}};
  const std::string configDir = platform::Dir(ctx.CopperwickConfigPath);
  // Here the target is the configuration's directory and the base is the include's. For example,
  // include directory /repo and configuration directory /repo/app give "app".
  return relativePath(configDir, includeDir(*include, configDir));
}

std::pair<std::string, Error> PathRelativeFromInclude(const CallContext&, const ParsingContext& ctx,
                                                      const cwlog::Logger&, const Texts& args) {
  if (!ctx.TrackInclude) return {".", {}};
  auto [include, err] = selectInclude(*ctx.TrackInclude, args);
  if (err) return {"", err};
  if (!include) return {".", {}};
  const std::string configDir = platform::Dir(ctx.CopperwickConfigPath);
  // The sides are reversed from PathRelativeToInclude: the same example gives "..".
  return relativePath(includeDir(*include, configDir), configDir);
}

std::pair<std::string, Error> GetParentCopperwickDir(const CallContext& call, const ParsingContext& ctx,
                                                     const cwlog::Logger& logger, const Texts& args) {
  auto [rel, err] = PathRelativeFromInclude(call, ctx, logger, args);
  if (err) return {"", err};
  // The relative path is joined back onto the configuration's directory, so "/repo/app" plus ".."
  // leads to the include's directory. A result of "." (no includes) gives the configuration's own
  // directory.
  return {platform::Join(platform::Dir(ctx.CopperwickConfigPath), rel), {}};
}

std::pair<std::string, Error> GetCopperwickDir(const CallContext&, const ParsingContext& ctx, const cwlog::Logger&) {
  return {platform::Dir(ctx.CopperwickConfigPath), {}};
}

std::pair<std::string, Error> GetOriginalCopperwickDir(const CallContext&, const ParsingContext& ctx,
                                                       const cwlog::Logger&) {
  return {platform::Dir(ctx.OriginalCopperwickConfigPath), {}};
}

// The choice is made at compile time: every other system, including other Unix-like ones, reports
// "linux".
std::pair<std::string, Error> GetPlatform(const CallContext&, const ParsingContext&, const cwlog::Logger&) {
#if defined(_WIN32)
  return {"windows", {}};
#elif defined(__APPLE__)
  return {"darwin", {}};
#elif defined(__FreeBSD__)
  return {"freebsd", {}};
#else
  return {"linux", {}};
#endif
}

std::pair<std::string, Error> MarkAsRead(const CallContext&, const ParsingContext& ctx, const cwlog::Logger&,
                                         const Texts& args) {
  if (args.size() != 1) {
    return {"", Error::Make<WrongNumberOfParamsError>("mark_as_read", "1", static_cast<int64_t>(args.size()))};
  }
  std::string path = args[0];
  // A relative argument is resolved against WorkingDir, not against the configuration's directory.
  if (!platform::IsAbs(path)) path = platform::Join(ctx.WorkingDir, path);
  // Without a FilesRead list nothing is recorded, but the call still succeeds. The linear search
  // compares text, so two spellings of the same file are both recorded. ctx is const, but the list
  // is reached through a pointer, so it can still be appended to.
  if (ctx.FilesRead && std::find(ctx.FilesRead->begin(), ctx.FilesRead->end(), path) == ctx.FilesRead->end()) {
    ctx.FilesRead->push_back(path);
  }
  // The caller gets back the argument as written, not the joined path that was recorded.
  return {args[0], {}};
}

}  // namespace cw::config
