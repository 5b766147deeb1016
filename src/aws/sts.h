// The Security Token Service: who the caller is, and temporary credentials for a role.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "aws/client_config.h"
#include "support/error.h"

namespace cw::aws {

struct CallerIdentity {
  std::string Account;
  std::string Arn;
  std::string UserId;
};

// GetCallerIdentity. Fields the answer leaves out are empty.
std::pair<CallerIdentity, Error> GetCallerIdentity(const ClientConfig& config);

struct AssumeRoleRequest {
  std::string RoleArn;
  std::string SessionName;
  // Seconds; 0 leaves it to the service (one hour).
  int64_t DurationSeconds = 0;
  std::string ExternalId;
};

// AssumeRole, signed with the configuration's credentials. The result's
// Source names the role. An answer without keys is a CallError.
std::pair<Credentials, Error> AssumeRole(const ClientConfig& config, const AssumeRoleRequest& request);

// AssumeRoleWithWebIdentity: unsigned, the token is the proof.
std::pair<Credentials, Error> AssumeRoleWithWebIdentity(const ClientConfig& config, const AssumeRoleRequest& request,
                                                        const std::string& webIdentityToken);

}  // namespace cw::aws
