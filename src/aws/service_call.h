// Signed calls in the client's two wire protocols: form-encoded query (STS, IAM) and JSON 1.1 (KMS).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "aws/client_config.h"
#include "aws/endpoints.h"
#include "aws/xml_reader.h"
#include "support/error.h"

namespace cw::aws {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

struct CallOptions {
  // Sent without a signature (AssumeRoleWithWebIdentity needs none: the
  // token is the proof).
  bool Anonymous = false;
  // Replaces the configuration's region for this call (a KMS key's own).
  std::string Region;
};

// Posts Action, Version and `params` form-encoded to the service and
// returns the parsed XML answer of a 2xx status. A non-2xx answer gives a
// ServiceError with the code and message of its <Error> element; no answer
// or an unreadable one gives a CallError. Without credentials (and not
// Anonymous) the call fails before anything is sent.
std::pair<XmlDocument, Error> CallQuery(const ClientConfig& config, Service service, const std::string& action,
                                        const std::string& version, const QueryParams& params,
                                        const CallOptions& options = {});

// Posts `body` with X-Amz-Target "<targetPrefix>.<operation>" and returns
// the answer's JSON object. Errors as for CallQuery; a service error's code
// is the answer's "__type" without any namespace prefix.
std::pair<nlohmann::json, Error> CallJson(const ClientConfig& config, Service service, const std::string& targetPrefix,
                                          const std::string& operation, const nlohmann::json& body,
                                          const CallOptions& options = {});

// Form encoding of one value: everything but A-Z a-z 0-9 - _ . ~ as %XX.
std::string FormEncode(const std::string& value);

}  // namespace cw::aws
