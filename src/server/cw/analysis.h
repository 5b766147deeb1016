// Evaluation of unit and stack configurations by the configuration library, set up for the editor.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/call_context.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "config/stack_config.h"
#include "cwlog/logger.h"
#include "hcl/diag/diagnostic.h"
#include "server/logger/logger.h"
#include "server/lsp/protocol.h"

namespace cw::server {

// The library level matching the server's: debug, info, warn or error, the lowest whose
// records the server's level would write (INFO+2 gives "warn").
cwlog::Level LibraryLevel(logger::LogLevel level);

// The library's logger for one analysis: JSON lines into the server's log file, or standard
// error when the server logs there; never standard output.
cwlog::Logger NewCWLogger(logger::Logger& log);

// A parsing context for the document `fileName` as the editor needs it: dependency outputs
// never fetched, a parent-folder search of at most 100 folders, command output discarded,
// and every HCL diagnostic of the analysis appended to `collected` (which must outlive the
// context's use).
config::ParsingContextPtr NewEditorParsingContext(const cwlog::Logger& libraryLogger,
                                                  const std::string& fileName,
                                                  std::shared_ptr<std::vector<hcl::Diagnostic>> collected);

// What one unit evaluation leaves: whatever configuration the library returned (possibly
// none, also with an error), and the diagnostics to publish with their ranges on the server
// side of the position conversion (lines and byte offsets of `text`).
struct UnitAnalysis {
  std::shared_ptr<const config::CopperwickConfig> config;
  std::vector<lsp::Diagnostic> diagnostics;
};

// Evaluates `text` as the unit configuration `fileName`. An evaluation error is logged
// ("Error parsing Copperwick config"), never published; only the filtered HCL diagnostics are.
UnitAnalysis ParseCopperwickBuffer(const config::CallContext& call, logger::Logger& log,
                                   const std::string& fileName, std::string_view text);

// What one stack evaluation leaves: the stack configuration, or none when reading, decoding
// or checking it failed, and the diagnostics to publish as for a unit.
struct StackAnalysis {
  std::shared_ptr<const config::StackConfig> config;
  std::vector<lsp::Diagnostic> diagnostics;
};

// Evaluates `text` as the stack file `fileName`, without values, under the same editor
// parsing context as a unit. A failure (including the checks of units and stacks) is logged
// ("Error parsing stack config"), never published; only the filtered HCL diagnostics are.
StackAnalysis ParseStackBuffer(const config::CallContext& call, logger::Logger& log,
                               const std::string& fileName, std::string_view text);

}  // namespace cw::server
