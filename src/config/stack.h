// Reading a stack file: its locals in passes, the decode of its units and nested stacks, and their checks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/parsing_context.h"
#include "config/stack_config.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The name of a stack file.
inline constexpr const char* kStackFileName = "copperwick.stack.hcl";

using StackConfigResult = std::pair<std::shared_ptr<StackConfig>, Error>;

// Parses `text` as the stack file `configPath` with a parser made from
// pctx's parser options (so every diagnostic reaches its handlers), then
// ParseStackConfig. With `values`, a clone of pctx carrying them is used and
// pctx is left alone. A parse failure gives no record and the error.
StackConfigResult ReadStackConfigString(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                                        const std::string& configPath, std::string_view text,
                                        std::shared_ptr<const hcl::Value> values = nullptr);

// Reads and parses the stack file at `path` under a clone of pctx whose
// configuration path (and original configuration path) is `path`; then
// ParseStackConfig. A read or parse failure gives no record and the error.
StackConfigResult ReadStackConfigFile(const CallContext& call, const cwlog::Logger& logger,
                                      const ParsingContext& pctx, const std::string& path,
                                      std::shared_ptr<const hcl::Value> values = nullptr);

// Evaluates a parsed stack file: locals (processLocals, written into pctx,
// or into a clone when `values` is given), the decode of the body with
// `local` and `values` in scope, the locals as plain data, and the checks
// of ValidateStackConfig. Any failure gives no record and the error; the
// checks' problems come back as one error list.
StackConfigResult ParseStackConfig(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                                   const std::shared_ptr<hclparse::File>& file,
                                   std::shared_ptr<const hcl::Value> values = nullptr);

// Evaluates the stack file's one locals block in passes and sets
// pctx.Locals to the object of what evaluated; without a block pctx is
// left as it is. Locals that can never be evaluated (unknown roots, missing or
// cyclic references) are left out silently. Errors: several locals blocks,
// an unreadable block, a pass whose evaluation fails (logged at debug
// level), more than kMaxLocalsPasses passes (MaxIterError).
Error processLocals(const CallContext& call, const cwlog::Logger& logger, ParsingContext& pctx,
                    hclparse::File& file);

}  // namespace cw::config
