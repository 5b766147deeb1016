// The shared files' INI form and the credential chain's choices that need no network.
#include "aws/shared_config.h"

#include <gtest/gtest.h>

#include "aws/config_loader.h"
#include "temp_dir.h"

namespace cw::aws {
namespace {

using testing::TempDir;

// The text mixes kept lines with lines that must be skipped: comments, an indented sub-setting, a
// section with no closing bracket and the key after it, and a section that is not a profile.
TEST(ParseIni, SectionsKeysAndWhatIsSkipped) {
  const char* text =
      "# comment\n"
      "[default]\n"
      "region = eu-west-1\r\n"
      "AWS_Access_Key_ID=AKIDDEFAULT\n"
      "; another comment\n"
      "[profile dev]\n"
      "region=us-east-2\n"
      "s3 =\n"
      "  max_concurrent_requests = 20\n"
      "[sso-session corp]\n"
      "sso_region = us-east-1\n"
      "[profile   spaced  ]\n"
      "output = json\n"
      "[broken\n"
      "orphan = 1\n";
  // With true, the text is read as the config file: "profile " is stripped from section names and
  // [default] keeps its name. [sso-session corp] yields no profile, which leaves 3 entries.
  auto config = SharedConfig::ParseIni(text, true);
  ASSERT_EQ(config.size(), 3u);
  // Key names are lower-cased and the trailing \r is dropped from the value.
  EXPECT_EQ(config["default"], (ProfileSettings{{"region", "eu-west-1"}, {"aws_access_key_id", "AKIDDEFAULT"}}));
  // "s3 =" keeps an empty value. The indented line under it is not stored as a key of dev.
  EXPECT_EQ(config["dev"], (ProfileSettings{{"region", "us-east-2"}, {"s3", ""}}));
  // Blanks around the name inside the brackets are trimmed, so [profile   spaced  ] becomes
  // spaced.
  EXPECT_EQ(config["spaced"], (ProfileSettings{{"output", "json"}}));

  // In the credentials file a section's name is the profile, with no prefix.
  auto credentials = SharedConfig::ParseIni("[profile dev]\na = 1\n[dev]\nb = 2\n", false);
  EXPECT_EQ(credentials["profile dev"], (ProfileSettings{{"a", "1"}}));
  EXPECT_EQ(credentials["dev"], (ProfileSettings{{"b", "2"}}));
}

// The chain's outcome for one set of variables and shared files.
struct ChainCase {
  // Each ChainCase is either a success or a failure: keyId, source and region are set together
  // with a null error, or error alone is set.
  const char* name;
  std::map<std::string, std::string> env;
  // Text of the config and credentials files, written afresh for each case. Empty text gives empty
  // files.
  const char* config;
  const char* credentials;
  // On success: the access key, where it came from and the region.
  const char* keyId;
  const char* source;
  const char* region;
  // On failure: a part of the message.
  const char* error;
};

// The config file's profiles cover a role without a source, a source_profile loop, a source
// without keys and a single sign-on profile, so each can be selected by name.
TEST(LoadConfig, ChoosesCredentialsAndRegionLikeTheSDKs) {
  const char* config =
      "[default]\nregion = eu-west-1\n"
      "[profile dev]\nregion = us-east-2\naws_access_key_id = AKIDDEVCONFIG\naws_secret_access_key = s1\n"
      "[profile sso]\nsso_session = corp\n"
      "[profile lonely-role]\nrole_arn = arn:aws:iam::123456789012:role/x\n"
      "[profile loop-a]\nrole_arn = arn:aws:iam::123456789012:role/a\nsource_profile = loop-b\n"
      "[profile loop-b]\nrole_arn = arn:aws:iam::123456789012:role/b\nsource_profile = loop-a\n"
      "[profile no-keys-source]\nrole_arn = arn:aws:iam::123456789012:role/c\nsource_profile = empty\n"
      "[profile empty]\nregion = ap-south-1\n";
  const char* credentials =
      "[default]\naws_access_key_id = AKIDDEFAULT\naws_secret_access_key = s2\n"
      "[dev]\naws_access_key_id = AKIDDEVCREDS\naws_secret_access_key = s3\n";
  const ChainCase cases[] = {
      {"environment keys win over the profile's",
       {{"AWS_ACCESS_KEY_ID", "AKIDENV"}, {"AWS_SECRET_ACCESS_KEY", "s"}}, config, credentials, "AKIDENV",
       "environment", "eu-west-1", nullptr},
      {"default profile from the credentials file, region from the config file",
       {}, config, credentials, "AKIDDEFAULT", "profile default", "eu-west-1", nullptr},
      {"the credentials file wins over the config file for the same profile",
       {{"AWS_PROFILE", "dev"}}, config, credentials, "AKIDDEVCREDS", "profile dev", "us-east-2", nullptr},
      {"AWS_DEFAULT_PROFILE when AWS_PROFILE is unset",
       {{"AWS_DEFAULT_PROFILE", "dev"}}, config, credentials, "AKIDDEVCREDS", "profile dev", "us-east-2", nullptr},
      {"AWS_REGION over AWS_DEFAULT_REGION over the profile",
       {{"AWS_PROFILE", "dev"}, {"AWS_REGION", "sa-east-1"}, {"AWS_DEFAULT_REGION", "af-south-1"}}, config,
       credentials, "AKIDDEVCREDS", "profile dev", "sa-east-1", nullptr},
      {"AWS_DEFAULT_REGION over the profile",
       {{"AWS_PROFILE", "dev"}, {"AWS_DEFAULT_REGION", "af-south-1"}}, config, credentials, "AKIDDEVCREDS",
       "profile dev", "af-south-1", nullptr},
      {"an empty variable counts as unset",
       {{"AWS_PROFILE", ""}, {"AWS_ACCESS_KEY_ID", ""}, {"AWS_REGION", ""}}, config, credentials, "AKIDDEFAULT",
       "profile default", "eu-west-1", nullptr},
      {"a named profile must exist", {{"AWS_PROFILE", "missing"}}, config, credentials, nullptr, nullptr, nullptr,
       "profile \"missing\" not found"},
      {"half a key pair in the environment", {{"AWS_ACCESS_KEY_ID", "AKIDENV"}}, config, credentials, nullptr,
       nullptr, nullptr, "AWS_ACCESS_KEY_ID is set without AWS_SECRET_ACCESS_KEY"},
      {"nothing anywhere", {}, "", "", nullptr, nullptr, nullptr, "no credentials found"},
      {"single sign-on is refused, not skipped", {{"AWS_PROFILE", "sso"}}, config, credentials, nullptr, nullptr,
       nullptr, "single sign-on"},
      {"a role without a source", {{"AWS_PROFILE", "lonely-role"}}, config, credentials, nullptr, nullptr, nullptr,
       "sets role_arn without source_profile"},
      {"a source_profile cycle ends", {{"AWS_PROFILE", "loop-a"}}, config, credentials, nullptr, nullptr, nullptr,
       "cycle"},
      {"a source profile without keys", {{"AWS_PROFILE", "no-keys-source"}}, config, credentials, nullptr, nullptr,
       nullptr, "profile \"empty\" holds no credentials"},
  };
  // A new TempDir for each case keeps one case's files from being seen by the next.
  for (const ChainCase& c : cases) {
    TempDir dir;
    auto env = c.env;
    env["AWS_CONFIG_FILE"] = dir.Write("config", c.config);
    env["AWS_SHARED_CREDENTIALS_FILE"] = dir.Write("credentials", c.credentials);
    // Fallback::None keeps AWS variables of the process running the tests out of the chain.
    auto [cfg, err] = LoadConfig(Environment(env, Environment::Fallback::None));
    if (c.error != nullptr) {
      // Failures are matched on a fragment of the message, not on its whole text.
      EXPECT_NE(err.Message().find(c.error), std::string::npos) << c.name << ": " << err.Message();
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(cfg.Creds.AccessKeyID, c.keyId) << c.name;
    EXPECT_EQ(cfg.Creds.Source, c.source) << c.name;
    EXPECT_EQ(cfg.Region, c.region) << c.name;
  }
}

TEST(LoadConfig, SharedFilesDefaultToTheHomeDirectory) {
  TempDir home;
  // AWS_SHARED_CREDENTIALS_FILE is unset, so the credentials file must be found under HOME in
  // .aws.
  home.Write(".aws/credentials", "[default]\naws_access_key_id = AKIDHOME\naws_secret_access_key = s\n");
  home.Write("elsewhere/config", "[default]\nregion = ca-central-1\n");
  // The leading ~ in AWS_CONFIG_FILE must be expanded with this HOME, not with the real one.
  Environment env({{"HOME", home.Path()}, {"AWS_CONFIG_FILE", "~/elsewhere/config"}}, Environment::Fallback::None);
  auto [cfg, err] = LoadConfig(env);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(cfg.Creds.AccessKeyID, "AKIDHOME");
  EXPECT_EQ(cfg.Region, "ca-central-1");
}

TEST(Environment, ExplicitMapFirstThenTheProcess) {
  ::setenv("CW_AWS_TEST_ONLY_IN_PROCESS", "process", 1);
  ::setenv("CW_AWS_TEST_IN_BOTH", "process", 1);
  // Without a fallback argument, names missing from the map are looked up in the process
  // environment.
  Environment env({{"CW_AWS_TEST_IN_BOTH", "map"}, {"CW_AWS_TEST_EMPTY", ""}});
  // A name in both places takes the map's value.
  EXPECT_EQ(env.Get("CW_AWS_TEST_IN_BOTH"), "map");
  EXPECT_EQ(env.Get("CW_AWS_TEST_ONLY_IN_PROCESS"), "process");
  // An empty value in the map is still a hit. Get returns it and does not fall back to the
  // process.
  EXPECT_EQ(env.Get("CW_AWS_TEST_EMPTY"), "");
  // GetNonEmpty treats an empty value as unset, which is how the chain's "empty counts as unset"
  // case is met.
  EXPECT_EQ(env.GetNonEmpty("CW_AWS_TEST_EMPTY"), std::nullopt);
  Environment sealed({}, Environment::Fallback::None);
  // With Fallback::None, a variable set in the process stays invisible.
  EXPECT_EQ(sealed.Get("CW_AWS_TEST_ONLY_IN_PROCESS"), std::nullopt);
}

}  // namespace
}  // namespace cw::aws
