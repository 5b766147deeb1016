// Where the data key comes from: age identities in the environment and key files, PGP through gpg, AWS KMS through the injected client, split keys.
#include <gtest/gtest.h>

#include "sops/decrypt.h"
#include "sops/encrypted_files.h"

namespace cw::sops {
namespace {

using testing::EncryptedFile;
using testing::Json;
using testing::WithEnv;

// Every age, KMS and split-key request below encrypts this one value, and kPlain is the exact text
// Decrypt must return for it: tab-indented JSON with no trailing newline.
const Json kData = Json::parse(R"({"token": "t0k3n"})");
constexpr const char* kPlain = "{\n\t\"token\": \"t0k3n\"\n}";

// Builds a generator request that encrypts kData as JSON to each given age recipient.
Json AgeRequest(const std::vector<std::string>& recipients) {
  return Json{{"format", "json"}, {"data", kData}, {"age", recipients}};
}

// Each case hands Decrypt a different environment, and every one must find `key` and produce
// kPlain.
TEST(SopsKeySources, AgeIdentitiesAreFoundInEachPlace) {
  // `other` can never open this file. Putting it before the right identity shows that a source
  // holding several identities is searched past its first entry.
  const testing::AgeKey key = testing::NewAgeKey(), other = testing::NewAgeKey();
  const std::string file = EncryptedFile(AgeRequest({key.recipient}));
  testing::TempDir dir;
  // The key file opens with a comment line and a blank line, so the reader has to skip both before
  // it reaches the identities.
  const std::string keyFile = dir.Write("keys.txt", "# created: now\n\n" + other.identity + "\n" + key.identity + "\n");
  dir.Write("xdg/sops/age/keys.txt", key.identity + "\n");
  dir.Write("home/.config/sops/age/keys.txt", key.identity + "\n");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
  };
  // The XDG case points HOME at a directory that does not exist, so success can only come from
  // XDG_CONFIG_HOME. The last case shows that a wrong SOPS_AGE_KEY does not stop the default file
  // under HOME from being tried.
  const Case cases[] = {
      {"SOPS_AGE_KEY with several identities", {{"SOPS_AGE_KEY", other.identity + "\n" + key.identity}}},
      {"SOPS_AGE_KEY_FILE", {{"SOPS_AGE_KEY_FILE", keyFile}}},
      {"default file under XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", dir.Path("xdg")}, {"HOME", dir.Path("nowhere")}}},
      {"default file under HOME", {{"HOME", dir.Path("home")}}},
      {"a wrong key next to the default file", {{"SOPS_AGE_KEY", other.identity}, {"HOME", dir.Path("home")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // WithEnv gives each case only its own variables, so the user's real keys cannot make a case
    // pass.
    auto [plain, err] = Decrypt(file, Format::Json, WithEnv(c.env));
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(plain, kPlain);
  }
}

// Each broken source has to surface as a GetDataKeyError whose message names the problem without
// repeating any identity text.
TEST(SopsKeySources, BrokenIdentitySourcesAreReportedWithoutTheirContent) {
  const testing::AgeKey key = testing::NewAgeKey();
  const std::string file = EncryptedFile(AgeRequest({key.recipient}));
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string error;
  };
  const Case cases[] = {
      {"nothing configured", {{"HOME", dir.Path("empty-home")}}, "failed to open file"},
      {"missing key file", {{"SOPS_AGE_KEY_FILE", dir.Path("missing.txt")}}, "failed to open SOPS_AGE_KEY_FILE file"},
      {"malformed identity", {{"SOPS_AGE_KEY", "# comment\nAGE-SECRET-KEY-1NOTREALLY"}}, "at line 2"},
      {"identity with a broken checksum", {{"SOPS_AGE_KEY", key.identity.substr(0, key.identity.size() - 1) + "Q"}},
       "at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [plain, err] = Decrypt(file, Format::Json, WithEnv(c.env));
    const auto* dataKey = err.As<GetDataKeyError>();
    ASSERT_NE(dataKey, nullptr) << err.Message();
    // The file has a single key group, so index 0 holds that group's failure; at() throws if the
    // list is empty.
    const std::string why = dataKey->GroupResults.at(0).Message();
    EXPECT_NE(why.find(c.error), std::string::npos) << why;
    // No secret-key prefix may appear, so a message never carries key material.
    EXPECT_EQ(why.find("AGE-SECRET-KEY"), std::string::npos) << why;
  }
}

// SOPS_AGE_KEY holds an unrelated identity, so only a passphrase can open the file. Putting
// "wrong" first shows that later passphrases are still tried.
TEST(SopsKeySources, PassphraseRecipientNeedsTheRightPassphrase) {
  Json req = {{"format", "json"}, {"data", kData}, {"age_passphrase", "correct horse"}};
  const std::string file = EncryptedFile(req);
  DecryptOptions options = WithEnv({{"SOPS_AGE_KEY", testing::NewAgeKey().identity}});
  options.agePassphrases = {"wrong", "correct horse"};
  auto [plain, err] = Decrypt(file, Format::Json, options);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(plain, kPlain);
  options.agePassphrases = {"wrong"};
  // With only the wrong passphrase left, the data key cannot be recovered.
  EXPECT_TRUE(Decrypt(file, Format::Json, options).second.Is<GetDataKeyError>());
}

// A fake KMS that undoes the generator's stand-in wrapping and records what it was asked.
struct FakeKms {
  // Keeps every request in call order, so a test can check which arn, role and context reached the
  // client.
  std::vector<KmsDecryptRequest> calls;
  // The lambda captures `this`, so the FakeKms must outlive every Decrypt that uses the function.
  KmsDecryptFn Fn() {
    return [this](const KmsDecryptRequest& req) -> std::pair<std::string, Error> {
      calls.push_back(req);
      // Any ARN containing "denied" fails the way an access-denied reply would, so a test can make
      // a key group fail on purpose.
      if (req.arn.find("denied") != std::string::npos) return {"", Error::New("AccessDeniedException: not allowed")};
      std::string plain = req.ciphertext;
      for (char& c : plain) c = static_cast<char>(c ^ 0x5a);
      return {plain, {}};
    };
  }
};

TEST(SopsKeySources, KmsKeysGoThroughTheInjectedClient) {
  const std::string arn = "arn:aws:kms:eu-west-1:111122223333:key/abc";
  Json req = {{"format", "json"},
              {"data", kData},
              {"kms", Json::array({{{"arn", arn},
                                    {"role", "arn:aws:iam::111122223333:role/reader"},
                                    {"context", {{"app", "web"}}}}})}};
  const std::string file = EncryptedFile(req);
  FakeKms kms;
  DecryptOptions options = WithEnv({});
  options.kms = kms.Fn();
  auto [plain, err] = Decrypt(file, Format::Json, options);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(plain, kPlain);
  // One KMS key in one group means exactly one client call.
  ASSERT_EQ(kms.calls.size(), 1u);
  EXPECT_EQ(kms.calls[0].arn, arn);
  EXPECT_EQ(kms.calls[0].role, "arn:aws:iam::111122223333:role/reader");
  EXPECT_EQ(kms.calls[0].encryptionContext, (std::map<std::string, std::string>{{"app", "web"}}));

  // Without options.kms the key group fails, and its message has to name the ARN that could not be
  // reached.
  auto [none, noClient] = Decrypt(file, Format::Json, WithEnv({}));
  ASSERT_TRUE(noClient.Is<GetDataKeyError>());
  const std::string why = noClient.As<GetDataKeyError>()->GroupResults.at(0).Message();
  EXPECT_NE(why.find("no AWS KMS client is configured"), std::string::npos) << why;
  EXPECT_NE(why.find(arn), std::string::npos) << why;
}

// Four groups with a threshold of 2. Group 0 is age key a, group 1 is a KMS key that is denied,
// group 2 is age key b, and group 3 is an unsupported GCP key. With both identities, groups 0 and
// 2 reach the threshold even though 1 and 3 fail.
TEST(SopsKeySources, SplitKeyNeedsThresholdGroupsAndNamesEachFailure) {
  const testing::AgeKey a = testing::NewAgeKey(), b = testing::NewAgeKey();
  Json req = {{"format", "json"},
              {"data", kData},
              {"shamir_threshold", 2},
              {"key_groups", Json::array({Json{{"age", {a.recipient}}},
                                          Json{{"kms", Json::array({{{"arn", "arn:aws:kms:denied"}}})}},
                                          Json{{"age", {b.recipient}}},
                                          Json{{"gcp_kms", Json::array({{{"resource_id", "projects/p/keys/k"},
                                                                         {"enc", "AAAA"}}})}}})}};
  const std::string file = EncryptedFile(req);
  FakeKms kms;
  DecryptOptions both = WithEnv({{"SOPS_AGE_KEY", a.identity + "\n" + b.identity}});
  both.kms = kms.Fn();
  auto [plain, err] = Decrypt(file, Format::Json, both);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(plain, kPlain);

  // With only `a`, group 0 is the only success: 1 of the 2 groups required.
  DecryptOptions one = WithEnv({{"SOPS_AGE_KEY", a.identity}});
  one.kms = kms.Fn();
  auto [none, tooFew] = Decrypt(file, Format::Json, one);
  const auto* dataKey = tooFew.As<GetDataKeyError>();
  ASSERT_NE(dataKey, nullptr) << tooFew.Message();
  EXPECT_EQ(tooFew.Message(), "Error getting data key: 2 successful groups required, got 1");
  // There is one result per group, in group order, and the group that succeeded holds no error.
  ASSERT_EQ(dataKey->GroupResults.size(), 4u);
  EXPECT_FALSE(dataKey->GroupResults[0]);
  EXPECT_NE(dataKey->GroupResults[1].Message().find("AccessDeniedException"), std::string::npos);
  // Group 2 fails with a message naming the recipient it had no identity for.
  EXPECT_NE(dataKey->GroupResults[2].Message().find(b.recipient), std::string::npos);
  EXPECT_NE(dataKey->GroupResults[3].Message().find("the gcp_kms key type is not supported"), std::string::npos)
      << dataKey->GroupResults[3].Message();
}

// A throw-away keyring with one key without passphrase; the agent it
// starts is stopped with it.
class GpgHome {
 public:
  GpgHome() {
    // This prefix sets GNUPGHOME on every gpg command, so only the throw-away keyring is read or
    // changed.
    const std::string env = "GNUPGHOME='" + dir_.Path("gnupg") + "' ";
    std::filesystem::create_directories(dir_.Path("gnupg"));
    // The directory is limited to its owner, as gpg expects of a home directory.
    std::filesystem::permissions(dir_.Path("gnupg"), std::filesystem::perms::owner_all);
    // An empty passphrase with loopback pinentry lets batch key generation finish without any
    // prompt.
    testing::RunCapture(env + "gpg --batch --quiet --pinentry-mode loopback --passphrase '' --quick-gen-key "
                              "'Test <test@example.invalid>' default default never 2>/dev/null");
    std::string listing = testing::RunCapture(env + "gpg --batch --with-colons --list-secret-keys 2>/dev/null");
    // In colon output the fingerprint follows the empty fields of an "fpr:" line. The code skips
    // the colons after "fpr" and takes the text up to the next colon. If no such line exists the
    // fingerprint stays empty, and the test's assertion catches that.
    size_t at = listing.find("\nfpr:");
    if (at != std::string::npos) {
      size_t start = listing.find_first_not_of(':', at + 5);
      fingerprint_ = listing.substr(start, listing.find(':', start) - start);
    }
  }
  // Stops the agent started for this home. The destructor body runs before dir_ is removed, so the
  // directory still exists when gpgconf runs.
  ~GpgHome() { testing::RunCapture("GNUPGHOME='" + dir_.Path("gnupg") + "' gpgconf --kill all 2>/dev/null"); }
  std::string Home() const { return dir_.Path("gnupg"); }
  const std::string& Fingerprint() const { return fingerprint_; }

 private:
  testing::TempDir dir_;
  std::string fingerprint_;
};

TEST(SopsKeySources, PgpKeysAreDecryptedByGpg) {
  if (testing::RunCapture("command -v gpg").empty()) GTEST_SKIP() << "gpg is not installed";
  GpgHome gpg;
  ASSERT_FALSE(gpg.Fingerprint().empty());
  // A dotenv request gives its data as name/value pairs; the expected output is one NAME=value
  // line.
  Json req = {{"format", "dotenv"},
              {"data", Json::parse(R"([["TOKEN", "t0k3n"]])")},
              {"pgp", {gpg.Fingerprint()}},
              {"gnupghome", gpg.Home()}};
  const std::string file = EncryptedFile(req);
  auto [plain, err] = Decrypt(file, Format::Dotenv, WithEnv({{"GNUPGHOME", gpg.Home()}}));
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(plain, "TOKEN=t0k3n\n");

  // An empty GNUPGHOME holds no secret key, so gpg fails. The message must name the fingerprint
  // and gpg's exit.
  testing::TempDir emptyHome;
  auto [none, noKey] = Decrypt(file, Format::Dotenv, WithEnv({{"GNUPGHOME", emptyHome.Path()}}));
  ASSERT_TRUE(noKey.Is<GetDataKeyError>()) << noKey.Message();
  const std::string why = noKey.As<GetDataKeyError>()->GroupResults.at(0).Message();
  EXPECT_NE(why.find(gpg.Fingerprint()), std::string::npos) << why;
  EXPECT_NE(why.find("gpg exited with"), std::string::npos) << why;

  // SOPS_GPG_EXEC replaces the gpg program, and a path that cannot run must show up in the group's
  // error.
  auto [missing, noProgram] =
      Decrypt(file, Format::Dotenv, WithEnv({{"SOPS_GPG_EXEC", "/nonexistent/gpg"}, {"GNUPGHOME", gpg.Home()}}));
  EXPECT_NE(noProgram.As<GetDataKeyError>()->GroupResults.at(0).Message().find("/nonexistent/gpg"),
            std::string::npos);
}

}  // namespace
}  // namespace cw::sops
