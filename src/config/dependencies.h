// Dependency blocks: their configuration paths, cycles between units, the inputs of each dependency unit and the `dependency` value.
#pragma once

#include <memory>
#include <utility>

#include "config/call_context.h"
#include "config/hclparse/file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The value of `dependency` for the file: one object per dependency block
// with its `outputs` and `inputs`; the empty object without blocks.
std::pair<std::shared_ptr<const hcl::Value>, Error> decodeAndRetrieveOutputs(const CallContext& call,
                                                                             const ParsingContext& pctx,
                                                                             const cwlog::Logger& logger,
                                                                             hclparse::File& file);

// Decides the outputs of one dependency into its RenderedOutputs: under
// SkipOutput its mocks when they apply, else nothing. Also used by
// read_copperwick_config on the blocks of the configuration it read.
Error setRenderedOutputs(Dependency& dependency, const CallContext& call, const ParsingContext& pctx,
                         const cwlog::Logger& logger);

}  // namespace cw::config
