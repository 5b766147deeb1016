// The client against the local fake services, which verify every signature with an independent signer.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "aws/config_loader.h"
#include "aws/crypto.h"
#include "aws/errors.h"
#include "aws/iam.h"
#include "aws/kms.h"
#include "aws/sts.h"
#include "fake_aws.h"
#include "temp_dir.h"

namespace cw::aws {
namespace {

using namespace testing;
using EnvMap = std::map<std::string, std::string>;

// Each test gets its own FakeAws member, so a fake process is started for that test and stopped
// when it ends. The request log that a test reads comes from its own fake.
class AwsClient : public ::testing::Test {
 protected:
  // If the fake did not start, the test stops here before any client call could fail for an
  // unrelated reason.
  void SetUp() override { ASSERT_TRUE(fake.Started()) << "the fake services did not start"; }

  // Fallback::None limits LoadConfig to the given map, so variables of the process running the
  // tests cannot change the outcome. A failed load is reported, and the config is still returned.
  ClientConfig load(const EnvMap& env, const RoleOptions& role = {}) {
    auto [config, err] = LoadConfig(Environment(env, Environment::Fallback::None), role);
    EXPECT_FALSE(err) << err.Message();
    return config;
  }

  // A port nothing listens on: bound, then released.
  static std::string deadUrl() {
    // A second fake is started only to learn a port. Its destructor stops it when this function
    // returns, so the URL points at nothing.
    FakeAws probe;
    std::string url = probe.Url();
    return url;
  }

  FakeAws fake;
};

// The result is null when err holds some other kind of error. Callers assert that it is non-null
// before reading Code or Status.
const ServiceError* serviceError(const Error& err) { return err.As<ServiceError>(); }

TEST_F(AwsClient, CallerIdentityAndAliasesAreThoseOfTheSigningKeys) {
  struct Case {
    const char* keyId;
    const char* secret;
    const char* account;
    const char* arn;
    const char* userId;
    std::vector<std::string> aliases;
  };
  // The second key has no aliases, so an empty vector is expected rather than an error.
  const Case cases[] = {
      {kDevKeyId, kDevSecret, kDevAccount, "arn:aws:iam::123456789012:user/dev", "AIDAEXAMPLEDEVUSER",
       {"copperwick-dev"}},
      {kNoAliasKeyId, kNoAliasSecret, "210987654321", "arn:aws:iam::210987654321:user/ci", "AIDAEXAMPLECIUSER", {}},
  };
  // Each case makes two signed calls, one to STS and one to IAM. Both go through the same loaded
  // config.
  for (const Case& c : cases) {
    ClientConfig config = load(fake.Env(c.keyId, c.secret));
    auto [identity, err] = GetCallerIdentity(config);
    ASSERT_FALSE(err) << c.keyId << ": " << err.Message();
    EXPECT_EQ(identity.Account, c.account);
    EXPECT_EQ(identity.Arn, c.arn);
    EXPECT_EQ(identity.UserId, c.userId);
    auto [aliases, aliasErr] = ListAccountAliases(config);
    ASSERT_FALSE(aliasErr) << c.keyId << ": " << aliasErr.Message();
    EXPECT_EQ(aliases, c.aliases);
  }
  // IAM is signed for us-east-1 whatever the configured region; STS for the
  // configured one.
  auto seen = nlohmann::json::parse(fake.Requests());
  // 2 cases times 2 calls gives 4 accepted requests. Entry 0 is the first case's STS call and
  // entry 1 is its IAM call.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0]["region"], kFakeRegion);
  EXPECT_EQ(seen[1]["region"], "us-east-1");
}

TEST_F(AwsClient, RefusedSignaturesComeBackAsServiceErrorsWithoutTheSecret) {
  struct Case {
    const char* name;
    EnvMap env;
    const char* code;
  };
  // Only the region differs. The fake expects signatures for kFakeRegion, so signing for us-west-2
  // is refused as a mismatch.
  EnvMap wrongRegion = fake.Env();
  wrongRegion["AWS_REGION"] = "us-west-2";
  const Case cases[] = {
      {"wrong secret", fake.Env(kDevKeyId, "not-the-secret-at-all"), "SignatureDoesNotMatch"},
      {"unknown key", fake.Env("AKIDUNKNOWN", "whatever-secret"), "InvalidClientTokenId"},
      {"signed for another region than the endpoint's", wrongRegion, "SignatureDoesNotMatch"},
  };
  for (const Case& c : cases) {
    auto [identity, err] = GetCallerIdentity(load(c.env));
    ASSERT_TRUE(err) << c.name;
    const ServiceError* service = serviceError(err);
    ASSERT_NE(service, nullptr) << c.name << ": " << err.Message();
    EXPECT_EQ(service->Code, c.code) << c.name;
    EXPECT_EQ(service->Status, 403) << c.name;
    // The secret from each case's own variables must not appear anywhere in the message.
    EXPECT_EQ(err.Message().find(c.env.at("AWS_SECRET_ACCESS_KEY")), std::string::npos) << err.Message();
    // rfind with position 0 tests for a prefix. The message must begin with the service, the
    // action and the refusal's code.
    EXPECT_EQ(err.Message().rfind("sts GetCallerIdentity: " + std::string(c.code) + ": ", 0), 0u) << err.Message();
  }
}

TEST_F(AwsClient, AnswersOutsideTheServiceFormatAreErrorsNotGuesses) {
  struct Case {
    const char* keyId;
    const char* secret;
    const char* error;
  };
  // These keys make the fake answer with a body that is not XML, or with status 502. The messages
  // carry the body text or the status.
  const Case cases[] = {
      {"AKIDGARBAGE", "garbageSecretKey000000000000000000000000",
       "sts GetCallerIdentity: answer is not XML:   not xml at all"},
      {"AKIDPROXYPAGE", "proxyPageSecretKey0000000000000000000000",
       "sts GetCallerIdentity: HTTP502 (HTTP 502)"},
  };
  for (const Case& c : cases) {
    auto [identity, err] = GetCallerIdentity(load(fake.Env(c.keyId, c.secret)));
    EXPECT_EQ(err.Message(), c.error);
  }
  // A well-formed answer without some fields leaves them empty.
  auto [identity, err] = GetCallerIdentity(load(fake.Env("AKIDSPARSE", "sparseSecretKey00000000000000000000000000")));
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(identity.Account, kDevAccount);
  EXPECT_EQ(identity.Arn, "");
  EXPECT_EQ(identity.UserId, "");
}

TEST_F(AwsClient, ServiceEndpointVariableWinsOverTheGeneralOne) {
  const std::string dead = deadUrl();
  EnvMap stsToFake = fake.Env();
  stsToFake["AWS_ENDPOINT_URL"] = dead;
  stsToFake["AWS_ENDPOINT_URL_STS"] = fake.Url();
  // .second is the error half of the result. STS reaches the fake through its own variable even
  // though the general one is dead.
  EXPECT_FALSE(GetCallerIdentity(load(stsToFake)).second);
  // The general variable still serves the services without their own.
  auto [aliases, iamErr] = ListAccountAliases(load(stsToFake));
  // IAM has no variable of its own here, so it uses the dead general URL, and the failure must be
  // a connection error.
  ASSERT_NE(iamErr.As<TransportError>(), nullptr) << iamErr.Message();
  EXPECT_EQ(iamErr.As<TransportError>()->kind(), TransportError::Kind::Connect);

  // This copy keeps the dead general URL and adds an IAM-specific one. It checks that the service
  // variable also wins for IAM.
  EnvMap iamToFake = stsToFake;
  iamToFake["AWS_ENDPOINT_URL_IAM"] = fake.Url();
  EXPECT_FALSE(ListAccountAliases(load(iamToFake)).second);
}

TEST_F(AwsClient, SlowAndDeadEndpointsFailWithinTheLimits) {
  struct Case {
    const char* name;
    EnvMap env;
    TransportError::Kind kind;
  };
  EnvMap dead = fake.Env();
  dead["AWS_ENDPOINT_URL"] = deadUrl();
  const Case cases[] = {
      {"endpoint that never answers", fake.Env(kSlowKeyId, kSlowSecret), TransportError::Kind::Timeout},
      {"nothing listening", dead, TransportError::Kind::Connect},
  };
  for (const Case& c : cases) {
    ClientConfig config = load(c.env);
    // The limits are set after loading, so they replace whatever LoadConfig chose. The 3-second
    // bound on elapsed time leaves room above 500 and 800 ms.
    config.Limits = {std::chrono::milliseconds(500), std::chrono::milliseconds(800)};
    auto start = std::chrono::steady_clock::now();
    auto [identity, err] = GetCallerIdentity(config);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(3)) << c.name;
    // Both cases must fail in transport. The kind tells a slow endpoint apart from a closed one.
    const TransportError* transport = err.As<TransportError>();
    ASSERT_NE(transport, nullptr) << c.name << ": " << err.Message();
    EXPECT_EQ(transport->kind(), c.kind) << c.name << ": " << err.Message();
  }
}

TEST_F(AwsClient, RoleOptionsAreAssumedBeforeTheCall) {
  TempDir dir;
  // The token file ends with a newline, as such files often do. The case using it passes the
  // file's path where other cases pass the token itself.
  const std::string tokenFile = dir.Write("token", std::string(kValidWebToken) + "\n");
  // With no keys left in the environment, the web identity cases can succeed only through the
  // token.
  EnvMap noKeys = fake.Env();
  noKeys.erase("AWS_ACCESS_KEY_ID");
  noKeys.erase("AWS_SECRET_ACCESS_KEY");
  struct Case {
    const char* name;
    EnvMap env;
    RoleOptions role;
    const char* arn;    // the identity afterwards, on success
    const char* error;  // the refusal's code, on failure
  };
  // Each RoleOptions holds, in order, the role, a web identity token or its file, a session name
  // and a duration; empty or 0 leaves that option unset. Success cases give an expected arn
  // prefix, and failure cases give an error code.
  const Case cases[] = {
      {"AssumeRole with session name and duration", fake.Env(),
       {"arn:aws:iam::123456789012:role/deploy", "", "ci-run", 3600},
       "arn:aws:sts::123456789012:assumed-role/deploy/ci-run", nullptr},
      {"AssumeRole with a default session name", fake.Env(), {"arn:aws:iam::123456789012:role/deploy", "", "", 0},
       "arn:aws:sts::123456789012:assumed-role/deploy/copperwick-ls-", nullptr},
      {"web identity needs no other credentials", noKeys,
       {"arn:aws:iam::123456789012:role/oidc", kValidWebToken, "web", 0},
       "arn:aws:sts::123456789012:assumed-role/oidc/web", nullptr},
      {"web identity token read from a file", noKeys, {"arn:aws:iam::123456789012:role/oidc", tokenFile, "file", 0},
       "arn:aws:sts::123456789012:assumed-role/oidc/file", nullptr},
      {"role the caller may not assume", fake.Env(), {"arn:aws:iam::123456789012:role/Forbidden", "", "", 0}, nullptr,
       "AccessDenied"},
      {"duration out of range", fake.Env(), {"arn:aws:iam::123456789012:role/deploy", "", "", 60}, nullptr,
       "ValidationError"},
      {"web identity token refused", noKeys, {"arn:aws:iam::123456789012:role/oidc", "forged-token", "", 0}, nullptr,
       "InvalidIdentityToken"},
  };
  for (const Case& c : cases) {
    // LoadConfig is called directly instead of through load(), because the failing cases expect an
    // error that load() would report as a test failure.
    auto [config, err] = LoadConfig(Environment(c.env, Environment::Fallback::None), c.role);
    if (c.error != nullptr) {
      ASSERT_TRUE(err) << c.name;
      // The refusal comes from the role call made while loading. The same error must read as both
      // a ConfigError and a ServiceError.
      ASSERT_NE(err.As<ConfigError>(), nullptr) << c.name;
      ASSERT_NE(serviceError(err), nullptr) << c.name << ": " << err.Message();
      EXPECT_EQ(serviceError(err)->Code, c.error) << c.name;
      // A refused token must not be echoed in the message.
      EXPECT_EQ(err.Message().find("forged-token"), std::string::npos) << err.Message();
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    // Keys from an assumed role start with ASIA, which shows that the role's temporary keys
    // replaced the loaded ones.
    EXPECT_EQ(config.Creds.AccessKeyID.rfind("ASIA", 0), 0u) << c.name;
    // The fake accepts the temporary keys only with their session token.
    auto [identity, callErr] = GetCallerIdentity(config);
    ASSERT_FALSE(callErr) << c.name << ": " << callErr.Message();
    // The arn is compared as a prefix, because the default session name has more characters after
    // the fixed part given in the case.
    EXPECT_EQ(identity.Arn.rfind(c.arn, 0), 0u) << c.name << ": " << identity.Arn;
  }
}

TEST_F(AwsClient, ProfileRoleIsAssumedWithItsSourceProfile) {
  TempDir dir;
  EnvMap env = fake.Env();
  // Without environment keys the chain falls to the profile named by AWS_PROFILE. That profile's
  // role is assumed with the keys of its source profile.
  env.erase("AWS_ACCESS_KEY_ID");
  env.erase("AWS_SECRET_ACCESS_KEY");
  env["AWS_PROFILE"] = "deploy";
  env["AWS_CONFIG_FILE"] = dir.Write("config",
                                     "[profile deploy]\n"
                                     "role_arn = arn:aws:iam::123456789012:role/deployer\n"
                                     "source_profile = base\n"
                                     "role_session_name = from-profile\n");
  env["AWS_SHARED_CREDENTIALS_FILE"] = dir.Write(
      "credentials", "[base]\naws_access_key_id = " + std::string(kDevKeyId) + "\naws_secret_access_key = " +
                         kDevSecret + "\n");
  auto [identity, err] = GetCallerIdentity(load(env));
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(identity.Arn, "arn:aws:sts::123456789012:assumed-role/deployer/from-profile");
}

// What the fake's KMS decrypts: its key, context and base64 plaintext,
// sealed in a recognisable wrapper.
std::string sealed(const std::string& key, const std::map<std::string, std::string>& context,
                   const std::string& plaintext) {
  // The plaintext is base64 inside the JSON, so binary bytes such as NUL survive the wrapper.
  nlohmann::json inner = {{"key", key}, {"context", context}, {"plaintext", Base64Encode(plaintext)}};
  return "fakekms:" + inner.dump();
}

TEST_F(AwsClient, KmsDecryptInTheKeysRegion) {
  const std::string key = "arn:aws:kms:eu-west-1:123456789012:key/1234abcd-12ab-34cd-56ef-1234567890ab";
  const std::string otherKey = "arn:aws:kms:eu-west-1:123456789012:key/other";
  // The explicit length of 18 keeps everything after the embedded NUL: 9 bytes of text, then NUL,
  // 0xff, 0x01 and 6 more bytes.
  const std::string secretData("data key \0\xff\x01 bytes", 18);
  const std::map<std::string, std::string> context{{"purpose", "test"}};
  struct Case {
    const char* name;
    std::string keyArn;
    std::string ciphertext;
    std::map<std::string, std::string> context;
    const char* error;
  };
  // Three cases must be refused: a context that differs from the sealed one, a key that differs
  // from the sealed one, and a ciphertext without the wrapper.
  const Case cases[] = {
      {"binary plaintext round trip", key, sealed(key, context, secretData), context, nullptr},
      {"without a key id the ciphertext names it", "", sealed(key, {}, secretData), {}, nullptr},
      {"another encryption context", key, sealed(key, context, secretData), {{"purpose", "other"}},
       "InvalidCiphertextException"},
      {"another key", otherKey, sealed(key, context, secretData), context, "IncorrectKeyException"},
      {"not a ciphertext", key, "garbage", context, "InvalidCiphertextException"},
  };
  for (const Case& c : cases) {
    auto [plaintext, err] = KmsDecrypt(load(fake.Env()), c.keyArn, c.ciphertext, c.context);
    if (c.error != nullptr) {
      ASSERT_NE(serviceError(err), nullptr) << c.name << ": " << err.Message();
      EXPECT_EQ(serviceError(err)->Code, c.error) << c.name;
      // Refusal messages must not leak any of the plaintext.
      EXPECT_EQ(err.Message().find("data key"), std::string::npos) << err.Message();
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(plaintext, secretData) << c.name;
  }
  // The key's own region, not the configured one, is in the signature.
  auto seen = nlohmann::json::parse(fake.Requests());
  ASSERT_FALSE(seen.empty());
  // Entry 0 is the first case's Decrypt. It must be signed for eu-west-1, taken from the key's
  // arn, while the loaded region is kFakeRegion.
  EXPECT_EQ(seen[0]["region"], "eu-west-1");
}

// Sets variables of the process environment for one test and restores
// them afterwards.
class ProcessEnvGuard {
 public:
  // Each variable's earlier value, or its absence, is saved before it is overwritten, so the
  // destructor can restore it exactly.
  explicit ProcessEnvGuard(const EnvMap& vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // A variable that was absent before is removed rather than set to an empty value.
  ~ProcessEnvGuard() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AwsClient, KmsDecryptFromTheProcessEnvironmentUnderTheKeysRole) {
  // The way file decryption calls it: the variables are in the process
  // environment, the key names its own role.
  ProcessEnvGuard env(fake.Env());
  const std::string key = "arn:aws:kms:eu-west-1:123456789012:key/k1";
  // This overload takes no config, so it must read the variables that the guard put into the
  // process environment. The last argument is the role to assume before decrypting.
  auto [plaintext, err] = KmsDecrypt(key, sealed(key, {}, "secret"), {}, "arn:aws:iam::123456789012:role/kms-reader");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(plaintext, "secret");
  auto seen = nlohmann::json::parse(fake.Requests());
  // Two accepted requests are expected, AssumeRole then Decrypt, which shows the role was assumed
  // before the KMS call.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["action"], "AssumeRole");
  EXPECT_EQ(seen[1]["action"], "Decrypt");
  // The Decrypt request must be signed with the temporary ASIA key returned by AssumeRole, not
  // with the environment's key.
  EXPECT_EQ(seen[1]["key"].get<std::string>().rfind("ASIA", 0), 0u);

  // The role the fake refuses must make the whole call fail. The role's refusal code shows in the
  // message.
  auto [none, refused] = KmsDecrypt(key, sealed(key, {}, "secret"), {}, "arn:aws:iam::123456789012:role/Forbidden");
  EXPECT_NE(refused.Message().find("AccessDenied"), std::string::npos) << refused.Message();
}

TEST(AwsClientOffline, NoCredentialsMeansNoRequest) {
  ClientConfig config;
  config.Region = "eu-west-1";
  // The endpoint would refuse connections, but without credentials the call fails before any
  // request is sent. So the error is not a TransportError.
  config.Env = Environment({{"AWS_ENDPOINT_URL", "http://127.0.0.1:9"}}, Environment::Fallback::None);
  auto [identity, err] = GetCallerIdentity(config);
  EXPECT_EQ(err.Message(), "sts GetCallerIdentity: no credentials to sign the request with");
  EXPECT_EQ(err.As<TransportError>(), nullptr);
}

}  // namespace
}  // namespace cw::aws
