// What every call needs: credentials, region, endpoint settings and time limits.
#pragma once

#include <string>

#include "aws/credentials.h"
#include "aws/environment.h"
#include "aws/http.h"

namespace cw::aws {

// A resolved client configuration; cheap to copy. Made by LoadConfig
// (config_loader.h) or by hand in tests.
struct ClientConfig {
  Credentials Creds;
  // The configured region; empty means us-east-1 for the regional services.
  std::string Region;
  // Where endpoint overrides (AWS_ENDPOINT_URL, AWS_ENDPOINT_URL_<SERVICE>)
  // are read at call time.
  Environment Env;
  Timeouts Limits;
  // AWS_CA_BUNDLE: a certificate bundle trusted instead of the system's.
  std::string CABundle;
};

}  // namespace cw::aws
