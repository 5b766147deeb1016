// Signature Version 4: signing an HTTP request for one service in one region.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "aws/credentials.h"

namespace cw::aws {

// A request as it will be sent. Host is the Host header's value (host, and
// ":port" when the port is not the scheme's default); Path is the already
// encoded path ("/" when empty); Query the encoded query without "?".
struct SignableRequest {
  std::string Method = "POST";
  std::string Host;
  std::string Path = "/";
  std::string Query;
  // Headers to send and sign besides those Sign adds; names in any case.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
};

// Adds the X-Amz-Date header, X-Amz-Security-Token when the credentials
// carry a session token, and the Authorization header computed over the
// method, path, query, every header in Headers plus Host, and the SHA-256
// of the body. `now` is the signing time (UTC).
void SignRequest(SignableRequest& request, const Credentials& credentials, const std::string& region,
                 const std::string& service, std::chrono::system_clock::time_point now);

// The pieces of the signature, exposed so that tests can compare them with
// an independent signer.
std::string CanonicalRequest(const SignableRequest& request);
std::string AmzDate(std::chrono::system_clock::time_point now);

}  // namespace cw::aws
