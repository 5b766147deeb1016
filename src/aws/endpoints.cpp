// Endpoint overrides from the environment and the public endpoints by partition.
#include "aws/endpoints.h"

#include <cctype>

namespace cw::aws {

namespace {

// rfind with a start position of 0 can only match at the front, so this is a prefix test.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Only "cn-" regions get the China DNS suffix. Every other region, "us-gov-" ones included, gets
// amazonaws.com.
std::string dnsSuffix(const std::string& region) {
  return startsWith(region, "cn-") ? "amazonaws.com.cn" : "amazonaws.com";
}

// Uses the same prefixes as publicIamUrl. For example, "eu-west-1" gives "us-east-1",
// "cn-northwest-1" gives "cn-north-1" and "us-gov-east-1" gives "us-gov-west-1".
std::string iamHomeRegion(const std::string& region) {
  if (startsWith(region, "cn-")) return "cn-north-1";
  if (startsWith(region, "us-gov-")) return "us-gov-west-1";
  return "us-east-1";
}

std::string publicIamUrl(const std::string& region) {
  if (startsWith(region, "cn-")) return "https://iam.cn-north-1.amazonaws.com.cn";
  if (startsWith(region, "us-gov-")) return "https://iam.us-gov.amazonaws.com";
  return "https://iam.amazonaws.com";
}

// The cast to unsigned char keeps std::toupper defined for bytes above 0x7f.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The switch covers all three enumerators, so the empty result is reached only for a value outside
// the enum.
std::string ServiceName(Service service) {
  switch (service) {
    case Service::STS:
      return "sts";
    case Service::IAM:
      return "iam";
    case Service::KMS:
      return "kms";
  }
  return "";
}

Endpoint ResolveEndpoint(Service service, const std::string& configuredRegion, const Environment& env) {
  const std::string region = configuredRegion.empty() ? "us-east-1" : configuredRegion;
  Endpoint endpoint;
  endpoint.SigningRegion = service == Service::IAM ? iamHomeRegion(region) : region;
  // The per-service variable is checked before the general one, for example AWS_ENDPOINT_URL_KMS
  // before AWS_ENDPOINT_URL. Variables set to empty text count as unset.
  if (auto url = env.GetNonEmpty("AWS_ENDPOINT_URL_" + upper(ServiceName(service)))) {
    endpoint.Url = *url;
  } else if (auto url = env.GetNonEmpty("AWS_ENDPOINT_URL")) {
    endpoint.Url = *url;
  } else if (service == Service::IAM) {
    endpoint.Url = publicIamUrl(region);
  } else {
    endpoint.Url = "https://" + ServiceName(service) + "." + region + "." + dnsSuffix(region);
  }
  return endpoint;
}

std::optional<UrlParts> SplitUrl(const std::string& url) {
  UrlParts parts;
  size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  std::string scheme = url.substr(0, schemeEnd);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  size_t hostStart = schemeEnd + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  std::string host = url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  // Any '@' in the host part is refused, which keeps "user:secret@host" forms from going further.
  if (host.empty() || host.find('@') != std::string::npos) return std::nullopt;
  // The Host header leaves out the scheme's default port.
  if (scheme == "https" && host.size() > 4 && host.ends_with(":443")) host.resize(host.size() - 4);
  // The size guards keep a host that is nothing but the port, such as ":80", as it is, so it is
  // never cut down to empty text.
  if (scheme == "http" && host.size() > 3 && host.ends_with(":80")) host.resize(host.size() - 3);
  std::string rest = hostEnd == std::string::npos ? "" : url.substr(hostEnd);
  // The fragment is cut off before the query is split out, so a '?' that appears after '#' does
  // not start a query.
  if (size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  std::string path = rest;
  std::string query;
  if (size_t q = rest.find('?'); q != std::string::npos) {
    path = rest.substr(0, q);
    query = rest.substr(q + 1);
  }
  parts.Scheme = scheme;
  parts.Host = host;
  parts.Path = path.empty() ? "/" : path;
  parts.Query = query;
  return parts;
}

}  // namespace cw::aws
