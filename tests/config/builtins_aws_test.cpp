// The AWS built-ins evaluated in a configuration's context, against the local fake services.
#include "config/builtins_aws.h"

#include <gtest/gtest.h>

#include "aws/fake_aws.h"
#include "config/eval_helpers.h"

namespace cw::config {
namespace {

using aws::testing::FakeAws;
using testing::evalWith;
using testing::quietLogger;

// Each test gets fresh fake services and a fresh parsing context, with Env taken from the fake. A
// failed ASSERT in SetUp stops the test before its body runs, so no case runs against services
// that did not start.
class AwsBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Started()) << "the fake services did not start";
    ctx = NewParsingContext(quietLogger());
    ctx->CopperwickConfigPath = "/units/app/copperwick.hcl";
    ctx->Env = fake.Env();
  }

  FakeAws fake;
  ParsingContextPtr ctx;
};

// Every case is evaluated twice. First it uses the plain credentials in Env. Then it runs with
// IAMRoleOptions set, where the ARN, user id and alias switch to the assumed role, and the session
// name from RoleOptions appears in two of the answers.
TEST_F(AwsBuiltins, AnswerWithTheCallerIdentityOfTheContextsCredentials) {
  struct Case {
    const char* expr;
    const char* want;
    const char* wantWithRole;
  };
  const Case cases[] = {
      {"get_aws_account_id()", "123456789012", "123456789012"},
      {"get_aws_caller_identity_arn()", "arn:aws:iam::123456789012:user/dev",
       "arn:aws:sts::123456789012:assumed-role/deployer/unit-session"},
      {"get_aws_caller_identity_user_id()", "AIDAEXAMPLEDEVUSER", "AROAEXAMPLEROLE:unit-session"},
      {"get_aws_account_alias()", "copperwick-dev", "assumed-deployer"},
  };
  for (const Case& c : cases) {
    auto out = evalWith(*ctx, c.expr);
    EXPECT_EQ(out.error, "") << c.expr;
    EXPECT_EQ(out.value.AsString(), c.want) << c.expr;
  }
  // The effective IAM role options are assumed first.
  ctx->IAMRoleOptions = RoleOptions{"arn:aws:iam::123456789012:role/deployer", "", "unit-session", 900};
  for (const Case& c : cases) {
    auto out = evalWith(*ctx, c.expr);
    EXPECT_EQ(out.error, "") << c.expr;
    EXPECT_EQ(out.value.AsString(), c.wantWithRole) << c.expr;
  }
}

// The fake's no-alias credentials give an empty string and no error, so a missing alias is not
// treated as a failure.
TEST_F(AwsBuiltins, AccountWithoutAliasGivesEmptyText) {
  ctx->Env = fake.Env(aws::testing::kNoAliasKeyId, aws::testing::kNoAliasSecret);
  auto out = evalWith(*ctx, "get_aws_account_alias()");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.value.AsString(), "");
}

// Each failure is checked on two built-ins and matched by substring. The message must never
// contain the wrong secret that was sent, so credentials do not leak into diagnostics.
TEST_F(AwsBuiltins, FailuresBecomeFailedCalls) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    RoleOptions role;
    const char* error;
  };
  auto wrongSecret = fake.Env(aws::testing::kDevKeyId, "wrong-secret-value");
  auto noCredentials = fake.Env();
  // Set but empty, so that nothing is taken from the test's own environment.
  noCredentials["AWS_ACCESS_KEY_ID"] = "";
  noCredentials["AWS_SECRET_ACCESS_KEY"] = "";
  noCredentials["AWS_PROFILE"] = "";
  noCredentials["AWS_ROLE_ARN"] = "";
  const Case cases[] = {
      {"service refusal", wrongSecret, {}, "SignatureDoesNotMatch: The request signature"},
      {"no credentials", noCredentials, {}, "no credentials found"},
      {"role that cannot be assumed", fake.Env(), {"arn:aws:iam::123456789012:role/Forbidden", "", "", 0},
       "sts AssumeRole: AccessDenied"},
  };
  // Env and IAMRoleOptions are replaced on the shared context for each case. A default-constructed
  // RoleOptions, as in the first two cases, means no role is assumed.
  for (const Case& c : cases) {
    ctx->Env = c.env;
    ctx->IAMRoleOptions = c.role;
    for (const char* expr : {"get_aws_account_id()", "get_aws_account_alias()"}) {
      auto out = evalWith(*ctx, expr);
      EXPECT_NE(out.error.find(c.error), std::string::npos) << c.name << ", " << expr << ": " << out.error;
      EXPECT_EQ(out.error.find("wrong-secret-value"), std::string::npos) << out.error;
    }
  }
}

}  // namespace
}  // namespace cw::config
