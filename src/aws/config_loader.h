// Building a client configuration from environment variables, the shared files and the IAM role options.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "aws/client_config.h"
#include "aws/environment.h"
#include "aws/http.h"
#include "support/error.h"

namespace cw::aws {

// The role to act as, as a configuration states it.
struct RoleOptions {
  std::string RoleARN;
  // A web identity token, or the path of a file holding one.
  std::string WebIdentityToken;
  std::string AssumeRoleSessionName;
  // Seconds; 0 leaves it to the service.
  int64_t AssumeRoleDuration = 0;
};

// Resolves credentials and region the way the SDKs do, reading every
// variable through `env` (explicit map, then process environment):
//  - region: AWS_REGION, AWS_DEFAULT_REGION, then the profile's "region";
//  - profile: AWS_PROFILE (it must exist), else AWS_DEFAULT_PROFILE, else
//    "default" (which may be absent);
//  - credentials: AWS_ACCESS_KEY_ID with AWS_SECRET_ACCESS_KEY (and
//    AWS_SESSION_TOKEN); else the profile's keys, or its role_arn assumed
//    from its source_profile (followed to a depth of five, cycles refused)
//    or with its web_identity_token_file; else AWS_ROLE_ARN with
//    AWS_WEB_IDENTITY_TOKEN_FILE;
//  - then, when role.RoleARN is set: AssumeRoleWithWebIdentity when a web
//    identity token is given (no other credentials needed), else
//    AssumeRole with the credentials found.
// Every STS call made here is bounded by `limits`. Failures are ConfigError
// values (with the STS error as cause when a role cannot be assumed).
std::pair<ClientConfig, Error> LoadConfig(const Environment& env, const RoleOptions& role = {},
                                          const Timeouts& limits = {});

}  // namespace cw::aws
