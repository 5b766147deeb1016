// Built-ins that ask AWS who the caller is: account alias, account id, caller ARN and user id.
#pragma once

#include <string>
#include <utility>

#include "aws/config_loader.h"
#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "support/error.h"

namespace cw::config {

// The client configuration every AWS built-in uses: variables from ctx.Env,
// then the process environment; the effective IAM role options
// (ctx.IAMRoleOptions) assumed on top of the credentials found.
std::pair<aws::ClientConfig, Error> AWSClientConfigFor(const ParsingContext& ctx);

// The first of the account's aliases; empty text when it has none.
std::pair<std::string, Error> GetAWSAccountAlias(const CallContext& call, const ParsingContext& ctx,
                                                 const cwlog::Logger& logger);
// The caller identity's account number, ARN and user id. A field the
// answer leaves out gives empty text; configuration and service failures
// are returned as they are.
std::pair<std::string, Error> GetAWSAccountID(const CallContext& call, const ParsingContext& ctx,
                                              const cwlog::Logger& logger);
std::pair<std::string, Error> GetAWSCallerIdentityARN(const CallContext& call, const ParsingContext& ctx,
                                                      const cwlog::Logger& logger);
std::pair<std::string, Error> GetAWSCallerIdentityUserID(const CallContext& call, const ParsingContext& ctx,
                                                         const cwlog::Logger& logger);

}  // namespace cw::config
