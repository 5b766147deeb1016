// sops_decrypt_file on a file whose key group is an AWS KMS key, decrypted by the built-in AWS
// client against the fake services with credentials that only the parsing context holds.
#include <gtest/gtest.h>

#include "aws/fake_aws.h"
#include "config/builtins_sops.h"
#include "config/eval_helpers.h"
#include "config/temp_tree.h"
#include "platform/environment.h"
#include "sops/encrypted_files.h"

namespace cw::config {
namespace {

namespace st = cw::sops::testing;
using aws::testing::FakeAws;

constexpr const char* kKeyArn = "arn:aws:kms:eu-central-1:123456789012:key/app-secrets";
constexpr const char* kOtherKeyArn = "arn:aws:kms:eu-central-1:123456789012:key/someone-else";

class SopsKms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.Started()) << "the fake services did not start";
    for (const auto& [name, value] : fake.Env()) {
      ASSERT_FALSE(platform::LookupEnv(name)) << "the test process must not carry " << name;
    }
    ctx = NewParsingContext(testing::quietLogger());
    ctx->CopperwickConfigPath = tree.path("unit/copperwick.hcl");
    ctx->WorkingDir = tree.path("unit");
    ctx->Env = fake.Env();
  }

  // Writes unit/<name> with one key group: the KMS key `arn`, whose data
  // key the fake decrypts only when asked with `sealedFor`.
  void Encrypted(const std::string& name, const std::string& arn, const std::string& sealedFor) {
    st::Json key = {{"arn", arn}, {"fake_aws_key", sealedFor}, {"context", {{"app", "web"}}}};
    st::Json req = {{"format", "json"},
                    {"data", st::Json{{"password", "hunter2"}}},
                    {"kms", st::Json::array({key})}};
    tree.write("unit/" + name, st::EncryptedFile(req));
  }

  void ExpectProcessEnvironmentUntouched() {
    for (const auto& [name, value] : fake.Env()) {
      EXPECT_FALSE(platform::LookupEnv(name)) << name << " stayed in the process environment";
    }
  }

  FakeAws fake;
  testing::TempTree tree{"sops-kms"};
  ParsingContextPtr ctx;
};

TEST_F(SopsKms, DecryptsWithTheContextsCredentials) {
  Encrypted("secrets.json", kKeyArn, kKeyArn);
  auto out = testing::evalWith(*ctx, R"(sops_decrypt_file("secrets.json"))");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.value.AsString(), "{\n\t\"password\": \"hunter2\"\n}");
  // The fake accepted a signed Decrypt for the key, in the key's region.
  const std::string requests = fake.Requests();
  EXPECT_NE(requests.find("\"Decrypt\""), std::string::npos) << requests;
  EXPECT_NE(requests.find("AKIDEXAMPLE"), std::string::npos) << requests;
  ExpectProcessEnvironmentUntouched();
}

TEST_F(SopsKms, KeyTheServiceRefusesIsTheGroupsError) {
  Encrypted("foreign.json", kKeyArn, kOtherKeyArn);
  CallContext call;
  auto [plain, err] = SopsDecryptFile(call, *ctx, testing::quietLogger(), {"foreign.json"});
  EXPECT_EQ(plain, "");
  ASSERT_NE(err.detail(), nullptr);
  ASSERT_NE(err.detail()->Members(), nullptr) << err.Message();
  ASSERT_EQ(err.detail()->Members()->size(), 1u) << err.Message();
  const std::string why = err.detail()->Members()->front().Message();
  EXPECT_NE(why.find(kKeyArn), std::string::npos) << why;
  EXPECT_NE(why.find("IncorrectKeyException"), std::string::npos) << why;
  ExpectProcessEnvironmentUntouched();
}

}  // namespace
}  // namespace cw::config
