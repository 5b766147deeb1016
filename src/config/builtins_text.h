// Built-ins that test texts, compare timestamps and check versions against constraints.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

using Texts = std::vector<std::string>;

// (text, prefix / suffix / substring), compared byte for byte. No argument:
// EmptyStringNotAllowedError; one argument: WrongNumberOfParamsError
// expecting 2; arguments after the second are ignored.
std::pair<bool, Error> StartsWith(const CallContext& call, const ParsingContext& ctx, const Texts& args);
std::pair<bool, Error> EndsWith(const CallContext& call, const ParsingContext& ctx, const Texts& args);
std::pair<bool, Error> StrContains(const CallContext& call, const ParsingContext& ctx, const Texts& args);

// (timestamp a, timestamp b) in RFC 3339: 0 for the same instant, -1 when
// a is earlier, else 1.
std::pair<int64_t, Error> TimeCmp(const CallContext& call, const ParsingContext& ctx, const cwlog::Logger& logger,
                                  const Texts& args);

// (version, constraint list): whether the version satisfies every
// constraint of the comma-separated list.
std::pair<bool, Error> ConstraintCheck(const CallContext& call, const ParsingContext& ctx, const Texts& args);

}  // namespace cw::config
