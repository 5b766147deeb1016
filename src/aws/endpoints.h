// Where each service is reached and under which region its requests are signed.
#pragma once

#include <optional>
#include <string>

#include "aws/environment.h"

namespace cw::aws {

// The services this client speaks to.
enum class Service { STS, IAM, KMS };

// The service's name in signing scopes and endpoint variables ("sts").
std::string ServiceName(Service service);

struct Endpoint {
  std::string Url;            // scheme://host[:port][/path]
  std::string SigningRegion;  // the region in the signature's scope
};

// The endpoint for `service` in `region`: AWS_ENDPOINT_URL_<SERVICE>, else
// AWS_ENDPOINT_URL, else the service's public endpoint. IAM is a global
// service signed for the partition's home region (us-east-1 in the
// commercial partition) whatever the configured region; STS and KMS are
// regional. An empty region means us-east-1.
Endpoint ResolveEndpoint(Service service, const std::string& region, const Environment& env);

// A URL cut into what signing and sending need.
struct UrlParts {
  std::string Scheme;
  std::string Host;  // host and ":port" as the Host header carries them
  std::string Path;  // "/" when the URL has none
  std::string Query;
};
// nullopt when the URL is not "http://" or "https://" and a host (user
// information in the URL is refused, so that no secret rides in it).
std::optional<UrlParts> SplitUrl(const std::string& url);

}  // namespace cw::aws
