// A set of AWS credentials: an access key, its secret and, for temporary credentials, a session token.
#pragma once

#include <string>

namespace cw::aws {

// The secret and the token must never reach a log line or an error text;
// only AccessKeyID and Source may be shown.
struct Credentials {
  std::string AccessKeyID;
  std::string SecretAccessKey;
  std::string SessionToken;
  // Where the credentials came from ("environment", "profile dev",
  // "assumed role arn:..."), for messages.
  std::string Source;

  bool HasKeys() const { return !AccessKeyID.empty() && !SecretAccessKey.empty(); }
};

}  // namespace cw::aws
