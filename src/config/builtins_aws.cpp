// The AWS built-ins: a client configured from the parsing context, then one STS or IAM call.
#include "config/builtins_aws.h"

#include "aws/iam.h"
#include "aws/sts.h"

namespace cw::config {

namespace {

// One caller-identity field, through a freshly configured client.
template <class Field>
std::pair<std::string, Error> callerIdentityField(const ParsingContext& ctx, Field field) {
  // AWSClientConfigFor runs again on every call, so each of the three caller-identity built-ins
  // does its own configuration load and its own STS request; either failure returns empty text
  // with that error.
  auto [config, err] = AWSClientConfigFor(ctx);
  if (err) return {"", err};
  auto [identity, callErr] = aws::GetCallerIdentity(config);
  if (callErr) return {"", callErr};
  // The selector is applied only after a successful call, so a field the answer leaves empty
  // simply comes back as empty text.
  return {field(identity), Error()};
}

}  // namespace

std::pair<aws::ClientConfig, Error> AWSClientConfigFor(const ParsingContext& ctx) {
  // The context's role options are copied member by member into the aws library's RoleOptions, and
  // ctx.Env is wrapped as the variable source LoadConfig reads.
  const RoleOptions& role = ctx.IAMRoleOptions;
  return aws::LoadConfig(aws::Environment(ctx.Env),
                         aws::RoleOptions{role.RoleARN, role.WebIdentityToken, role.AssumeRoleSessionName,
                                          role.AssumeRoleDuration});
}

std::pair<std::string, Error> GetAWSAccountAlias(const CallContext&, const ParsingContext& ctx, const cwlog::Logger&) {
  auto [config, err] = AWSClientConfigFor(ctx);
  if (err) return {"", err};
  auto [aliases, callErr] = aws::ListAccountAliases(config);
  if (callErr) return {"", callErr};
  // Only the first alias is used even when the account lists several; an empty list gives empty
  // text, not an error.
  return {aliases.empty() ? std::string() : aliases.front(), Error()};
}

std::pair<std::string, Error> GetAWSAccountID(const CallContext&, const ParsingContext& ctx, const cwlog::Logger&) {
  return callerIdentityField(ctx, [](const aws::CallerIdentity& id) { return id.Account; });
}

std::pair<std::string, Error> GetAWSCallerIdentityARN(const CallContext&, const ParsingContext& ctx,
                                                      const cwlog::Logger&) {
  return callerIdentityField(ctx, [](const aws::CallerIdentity& id) { return id.Arn; });
}

std::pair<std::string, Error> GetAWSCallerIdentityUserID(const CallContext&, const ParsingContext& ctx,
                                                         const cwlog::Logger&) {
  return callerIdentityField(ctx, [](const aws::CallerIdentity& id) { return id.UserId; });
}

}  // namespace cw::config
