// STS operations over the query protocol.
#include "aws/sts.h"

#include "aws/errors.h"
#include "aws/service_call.h"

namespace cw::aws {

namespace {

// The API version passed to CallQuery with every action in this file.
constexpr const char* kVersion = "2011-06-15";

QueryParams roleParams(const AssumeRoleRequest& request) {
  // RoleArn and RoleSessionName are always sent, even when empty.
  QueryParams params{{"RoleArn", request.RoleArn}, {"RoleSessionName", request.SessionName}};
  // DurationSeconds goes only when positive, so 0 or a negative value leaves the duration to the
  // service.
  if (request.DurationSeconds > 0) params.emplace_back("DurationSeconds", std::to_string(request.DurationSeconds));
  // ExternalId is sent only when non-empty.
  if (!request.ExternalId.empty()) params.emplace_back("ExternalId", request.ExternalId);
  return params;
}

std::pair<Credentials, Error> credentialsFrom(const XmlDocument& doc, const std::string& action,
                                              const std::string& roleArn) {
  // The answer nests the keys under the action's names, e.g.
  // AssumeRoleResponse/AssumeRoleResult/Credentials/AccessKeyId.
  const std::string result = action + "Result";
  Credentials creds;
  // A missing element leaves the field empty rather than failing here. The HasKeys check below
  // decides.
  creds.AccessKeyID = doc.Text({action + "Response", result, "Credentials", "AccessKeyId"}).value_or("");
  creds.SecretAccessKey = doc.Text({action + "Response", result, "Credentials", "SecretAccessKey"}).value_or("");
  creds.SessionToken = doc.Text({action + "Response", result, "Credentials", "SessionToken"}).value_or("");
  creds.Source = "assumed role " + roleArn;
  // When HasKeys rejects the keys, the result is a CallError naming the service and action, with
  // empty credentials.
  if (!creds.HasKeys()) return {{}, Error::Make<CallError>("sts", action, "answer holds no credentials")};
  return {creds, Error()};
}

}  // namespace

std::pair<CallerIdentity, Error> GetCallerIdentity(const ClientConfig& config) {
  auto [doc, err] = CallQuery(config, Service::STS, "GetCallerIdentity", kVersion, {});
  if (err) return {{}, err};
  // Every field sits under this prefix. One that is missing becomes an empty string, not an error.
  const std::vector<std::string> base{"GetCallerIdentityResponse", "GetCallerIdentityResult"};
  auto field = [&](const char* name) {
    auto path = base;
    path.emplace_back(name);
    return doc.Text(path).value_or("");
  };
  return {CallerIdentity{field("Account"), field("Arn"), field("UserId")}, Error()};
}

std::pair<Credentials, Error> AssumeRole(const ClientConfig& config, const AssumeRoleRequest& request) {
  auto [doc, err] = CallQuery(config, Service::STS, "AssumeRole", kVersion, roleParams(request));
  if (err) return {{}, err};
  return credentialsFrom(doc, "AssumeRole", request.RoleArn);
}

std::pair<Credentials, Error> AssumeRoleWithWebIdentity(const ClientConfig& config, const AssumeRoleRequest& request,
                                                        const std::string& webIdentityToken) {
  QueryParams params = roleParams(request);
  // The web identity token is the only proof sent, added after the shared role parameters.
  params.emplace_back("WebIdentityToken", webIdentityToken);
  CallOptions options;
  // Anonymous asks CallQuery for a call made without the configuration's credentials.
  options.Anonymous = true;
  auto [doc, err] = CallQuery(config, Service::STS, "AssumeRoleWithWebIdentity", kVersion, params, options);
  if (err) return {{}, err};
  return credentialsFrom(doc, "AssumeRoleWithWebIdentity", request.RoleArn);
}

}  // namespace cw::aws
