// Built-ins computed from the configuration's own path and its includes: directories, include-relative paths, the parent-folder search, mark_as_read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// A failure that ends the run with an exit code; its text is the cause's.
struct ExitCodeError : ErrorDetail {
  ExitCodeError(Error err, int code) : Err(std::move(err)), Code(code) {}
  std::string Message() const override { return Err.Message(); }
  const Error* Cause() const override { return &Err; }
  Error Err;
  int Code;
};

using Texts = std::vector<std::string>;

// find_in_parent_folders(name?, fallback?): the nearest file called `name`
// (default: the directory's unit file, copperwick.hcl.json before
// copperwick.hcl) in the parent folders of the configuration, at most
// ctx.MaxFoldersToCheck of them; the configuration's own folder is never
// searched. Reaching the root gives the fallback when one was given, else
// ParentFileNotFoundError; using up the limit always fails. More than two
// arguments: WrongNumberOfParamsError.
std::pair<std::string, Error> FindInParentFolders(const CallContext& call, const ParsingContext& ctx,
                                                  const cwlog::Logger& logger, const Texts& args);

// The relative path from the selected include's directory to the
// configuration's directory; "." without includes.
std::pair<std::string, Error> PathRelativeToInclude(const CallContext& call, const ParsingContext& ctx,
                                                    const cwlog::Logger& logger, const Texts& args);
// The relative path from the configuration's directory to the selected
// include's directory; "." without includes.
std::pair<std::string, Error> PathRelativeFromInclude(const CallContext& call, const ParsingContext& ctx,
                                                      const cwlog::Logger& logger, const Texts& args);
// The directory of the selected included file; the configuration's own
// directory without includes.
std::pair<std::string, Error> GetParentCopperwickDir(const CallContext& call, const ParsingContext& ctx,
                                                     const cwlog::Logger& logger, const Texts& args);

// The directory of CopperwickConfigPath / of OriginalCopperwickConfigPath.
std::pair<std::string, Error> GetCopperwickDir(const CallContext& call, const ParsingContext& ctx,
                                               const cwlog::Logger& logger);
std::pair<std::string, Error> GetOriginalCopperwickDir(const CallContext& call, const ParsingContext& ctx,
                                                       const cwlog::Logger& logger);
// The operating system's name in lower case ("linux", "windows", "darwin").
std::pair<std::string, Error> GetPlatform(const CallContext& call, const ParsingContext& ctx,
                                          const cwlog::Logger& logger);

// mark_as_read(path): records the path (joined to WorkingDir when
// relative) in ctx.FilesRead once, and returns the argument unchanged.
std::pair<std::string, Error> MarkAsRead(const CallContext& call, const ParsingContext& ctx,
                                         const cwlog::Logger& logger, const Texts& args);

}  // namespace cw::config
