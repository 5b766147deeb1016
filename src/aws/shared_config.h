// Profiles of the shared config file and the shared credentials file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "aws/environment.h"
#include "support/error.h"

namespace cw::aws {

// A profile's settings by lower-case key ("region", "aws_access_key_id",
// "role_arn", "source_profile", ...).
using ProfileSettings = std::map<std::string, std::string>;

// The profiles found in both files. The config file names a profile
// "[profile NAME]" (and the default one "[default]"), the credentials file
// "[NAME]"; a key set in both comes from the credentials file.
class SharedConfig {
 public:
  // Reads AWS_CONFIG_FILE (default <home>/.aws/config) and
  // AWS_SHARED_CREDENTIALS_FILE (default <home>/.aws/credentials), home
  // being HOME or else USERPROFILE; a leading "~/" in a variable is the
  // home too. A file that does not exist holds no profiles; one that exists
  // but cannot be read is an error.
  static std::pair<SharedConfig, Error> Load(const Environment& env);

  // The profile's merged settings; nullopt when neither file has it.
  std::optional<ProfileSettings> Profile(const std::string& name) const;

  // The sections of an INI text. Comments start with '#' or ';' at the
  // start of a line; keys are lower-cased, values trimmed; indented lines
  // (nested settings of another service) are skipped. With `configFile`,
  // "[profile x]" is profile x, "[default]" the default profile, and any
  // other section ("[sso-session x]", "[services x]") is left out.
  static std::map<std::string, ProfileSettings> ParseIni(std::string_view text, bool configFile);

 private:
  std::map<std::string, ProfileSettings> config_;
  std::map<std::string, ProfileSettings> credentials_;
};

}  // namespace cw::aws
