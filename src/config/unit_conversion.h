// Turning a decoded unit file into its CopperwickConfig: field by field, with validation and field metadata.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "config/call_context.h"
#include "config/config_file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "hcl/value/plain.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The plain map of an object or map value: null gives the empty map;
// unknowns at any depth become "", marks are dropped. Another kind of
// value is an error.
std::pair<PlainMap, Error> valueToMap(const hcl::Value& value);

// The configuration of a decoded file (ctx.ConvertToCopperwickConfigFunc's
// result instead when set). Invalid generate settings (a bad if_disabled,
// an undecodable generate attribute entry) and unconvertible remote_state
// attribute or locals return no configuration; every other problem (hooks
// without execute, missing dependency directories, duplicate or invalid
// generate blocks, remote_state block errors, inputs) is collected and the
// configuration is returned with it. Each field set gets the metadata
// "found_in_file" = configPath.
std::pair<std::shared_ptr<CopperwickConfig>, Error> convertToCopperwickConfig(const CallContext& call,
                                                                              const ParsingContext& ctx,
                                                                              const std::string& configPath,
                                                                              const copperwickConfigFile& file);

}  // namespace cw::config
