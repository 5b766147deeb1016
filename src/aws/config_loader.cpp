// The credential chain: environment keys, shared profiles with role chaining, web identity, then the configured role.
#include "aws/config_loader.h"

#include <chrono>
#include <optional>
#include <set>

#include "aws/errors.h"
#include "aws/shared_config.h"
#include "aws/sts.h"
#include "platform/file_read.h"
#include "platform/file_status.h"

namespace cw::aws {

namespace {

// Profile refuses a name when the shared `visited` set already holds this many, so a
// source_profile chain follows at most five profiles; the sixth is an error.
constexpr int kMaxProfileDepth = 5;

// The name is "copperwick-ls-" plus whole seconds since the epoch, so two calls in the same second
// produce the same name.
std::string defaultSessionName() {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return "copperwick-ls-" + std::to_string(seconds);
}

// Strips spaces, tabs, CR and LF at both ends, e.g. "  tok\n" becomes "tok". An all-blank string
// becomes empty: the first erase clears it, and the second gets npos + 1 == 0 and erases nothing.
std::string trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// A read failure becomes a ConfigError with the read error as its cause. On success the text is
// trimmed, so a file's trailing newline is not sent as part of the token.
std::pair<std::string, Error> readTokenFile(const std::string& path) {
  auto [text, err] = platform::ReadFile(path);
  if (err) return {"", Error::Make<ConfigError>("cannot read web identity token file", err)};
  return {trimmed(text), Error()};
}

// The role options' token is either the token or a file that holds it.
std::pair<std::string, Error> webIdentityToken(const std::string& tokenOrPath) {
  // The value is read as a path only when it names an existing non-directory; otherwise, including
  // a path that does not exist, the string itself is used as the token.
  platform::FileStatus status = platform::Stat(tokenOrPath);
  if (status.exists && !status.isDirectory) return readTokenFile(tokenOrPath);
  return {tokenOrPath, Error()};
}

// Accepts 1 to 9 ASCII digits only, so the result is at most 999999999 and cannot overflow. "3600"
// gives 3600, while "", "-1" and " 3600" give nullopt, which leaves the request's duration at 0.
std::optional<int64_t> parseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Wraps the STS failure as the cause of a ConfigError that names the role ARN.
std::pair<Credentials, Error> assume(const ClientConfig& base, const AssumeRoleRequest& request) {
  auto [creds, err] = AssumeRole(base, request);
  if (err) return {{}, Error::Make<ConfigError>("cannot assume role " + request.RoleArn, err)};
  return {creds, Error()};
}

std::pair<Credentials, Error> assumeWithWebIdentity(const ClientConfig& base, const AssumeRoleRequest& request,
                                                    const std::string& token) {
  auto [creds, err] = AssumeRoleWithWebIdentity(base, request, token);
  if (err) return {{}, Error::Make<ConfigError>("cannot assume role " + request.RoleArn + " with web identity", err)};
  return {creds, Error()};
}

// Resolves one profile's credentials, following source_profile links recursively. Each AssumeRole
// is signed with a copy of base_ whose Creds are replaced by the source's credentials.
class ChainResolver {
 public:
  ChainResolver(const SharedConfig& shared, ClientConfig base) : shared_(shared), base_(std::move(base)) {}

  // The credentials of a profile; nullopt when it holds none of its own
  // and `required` is false.
  std::pair<std::optional<Credentials>, Error> Profile(const std::string& name, bool required,
                                                       std::set<std::string>& visited) {
    auto settings = shared_.Profile(name);
    if (!settings) {
      // A missing profile is an error only when required. This lets an absent "default" or
      // AWS_DEFAULT_PROFILE fall through to the other sources in LoadConfig.
      if (!required) return {std::nullopt, Error()};
      return {std::nullopt, Error::Make<ConfigError>("profile \"" + name + "\" not found in the shared files")};
    }
    // `visited` is shared across the recursion, so re-entering a name already on the chain is
    // reported as a cycle.
    if (visited.size() >= kMaxProfileDepth || !visited.insert(name).second) {
      return {std::nullopt, Error::Make<ConfigError>("profile \"" + name +
                                                     "\" is part of a source_profile cycle or chain too long")};
    }
    // A missing key and an empty value both give "", and the code treats them alike.
    auto get = [&](const char* key) {
      auto it = settings->find(key);
      return it == settings->end() ? std::string() : it->second;
    };
    Credentials keys{get("aws_access_key_id"), get("aws_secret_access_key"), get("aws_session_token"),
                     "profile " + name};

    // role_arn takes precedence over the same profile's static keys, which are used only as the
    // source when source_profile names this profile itself.
    if (std::string roleArn = get("role_arn"); !roleArn.empty()) {
      AssumeRoleRequest request{roleArn, get("role_session_name"), 0, get("external_id")};
      if (request.SessionName.empty()) request.SessionName = defaultSessionName();
      // An absent or unparsable duration_seconds leaves the duration at 0.
      if (auto seconds = parseSeconds(get("duration_seconds"))) request.DurationSeconds = *seconds;
      // web_identity_token_file takes precedence over source_profile, and this call is signed with
      // base_ as given.
      if (std::string tokenFile = get("web_identity_token_file"); !tokenFile.empty()) {
        auto [token, err] = readTokenFile(tokenFile);
        if (err) return {std::nullopt, err};
        auto [creds, assumeErr] = assumeWithWebIdentity(base_, request, token);
        if (assumeErr) return {std::nullopt, assumeErr};
        return {creds, Error()};
      }
      std::string source = get("source_profile");
      if (source.empty()) {
        return {std::nullopt, Error::Make<ConfigError>("profile \"" + name +
                                                       "\" sets role_arn without source_profile or "
                                                       "web_identity_token_file, which this client supports")};
      }
      std::optional<Credentials> sourceCreds;
      // A profile that names itself as source uses its own keys and does not recurse, so it does
      // not trip the cycle check.
      if (source == name) {
        if (keys.HasKeys()) sourceCreds = keys;
      } else {
        // The source is required, so a missing source profile is an error rather than nullopt.
        auto [found, err] = Profile(source, true, visited);
        if (err) return {std::nullopt, err};
        sourceCreds = found;
      }
      // This is reached when a self-sourcing profile has no keys.
      if (!sourceCreds) {
        return {std::nullopt, Error::Make<ConfigError>("source profile \"" + source + "\" holds no credentials")};
      }
      ClientConfig signer = base_;
      signer.Creds = *sourceCreds;
      auto [creds, err] = assume(signer, request);
      if (err) return {std::nullopt, err};
      return {creds, Error()};
    }
    if (keys.HasKeys()) return {keys, Error()};
    // These sources are reported explicitly instead of being treated as a profile with no
    // credentials.
    if (!get("credential_process").empty() || !get("sso_session").empty() || !get("sso_start_url").empty()) {
      return {std::nullopt, Error::Make<ConfigError>("profile \"" + name +
                                                     "\" gets its credentials from a process or single sign-on, "
                                                     "which this client does not support")};
    }
    if (required) {
      return {std::nullopt, Error::Make<ConfigError>("profile \"" + name + "\" holds no credentials")};
    }
    // nullopt with no error lets LoadConfig try AWS_ROLE_ARN with AWS_WEB_IDENTITY_TOKEN_FILE.
    return {std::nullopt, Error()};
  }

 private:
  const SharedConfig& shared_;
  ClientConfig base_;
};

}  // namespace

std::pair<ClientConfig, Error> LoadConfig(const Environment& env, const RoleOptions& role, const Timeouts& limits) {
  ClientConfig config;
  config.Env = env;
  config.Limits = limits;
  // An unset or empty AWS_CA_BUNDLE leaves CABundle empty.
  config.CABundle = env.GetNonEmpty("AWS_CA_BUNDLE").value_or("");

  auto [shared, sharedErr] = SharedConfig::Load(env);
  if (sharedErr) return {{}, sharedErr};
  auto explicitProfile = env.GetNonEmpty("AWS_PROFILE");
  // Only an explicit AWS_PROFILE must exist. A name taken from AWS_DEFAULT_PROFILE or "default"
  // may be missing.
  const std::string profileName = explicitProfile.value_or(env.GetNonEmpty("AWS_DEFAULT_PROFILE").value_or("default"));
  auto profile = shared.Profile(profileName);
  if (explicitProfile && !profile) {
    return {{}, Error::Make<ConfigError>("profile \"" + profileName + "\" not found in the shared files")};
  }

  // Environment variables outrank the profile's region. With none of them set, Region stays empty.
  if (auto region = env.GetNonEmpty("AWS_REGION")) {
    config.Region = *region;
  } else if (auto defaultRegion = env.GetNonEmpty("AWS_DEFAULT_REGION")) {
    config.Region = *defaultRegion;
  } else if (profile && profile->contains("region")) {
    config.Region = profile->at("region");
  }

  AssumeRoleRequest roleRequest{role.RoleARN, role.AssumeRoleSessionName, role.AssumeRoleDuration, ""};
  // When no session name is configured, the generated one is used.
  if (roleRequest.SessionName.empty()) roleRequest.SessionName = defaultSessionName();

  // A role with a web identity token needs no other credentials.
  if (!role.RoleARN.empty() && !role.WebIdentityToken.empty()) {
    auto [token, tokenErr] = webIdentityToken(role.WebIdentityToken);
    if (tokenErr) return {{}, tokenErr};
    auto [creds, err] = assumeWithWebIdentity(config, roleRequest, token);
    if (err) return {{}, err};
    config.Creds = creds;
    return {config, Error()};
  }

  auto keyId = env.GetNonEmpty("AWS_ACCESS_KEY_ID");
  auto secret = env.GetNonEmpty("AWS_SECRET_ACCESS_KEY");
  // Both keys are needed. Setting only one is an error rather than a reason to fall back to the
  // profile.
  if (keyId && secret) {
    config.Creds = {*keyId, *secret, env.GetNonEmpty("AWS_SESSION_TOKEN").value_or(""), "environment"};
  } else if (keyId || secret) {
    return {{}, Error::Make<ConfigError>(keyId ? "AWS_ACCESS_KEY_ID is set without AWS_SECRET_ACCESS_KEY"
                                               : "AWS_SECRET_ACCESS_KEY is set without AWS_ACCESS_KEY_ID")};
  } else {
    // The resolver gets a copy of config that already holds the region, endpoints and limits, but
    // no credentials yet.
    ChainResolver resolver(shared, config);
    std::set<std::string> visited;
    // The profile is required only when it came from AWS_PROFILE.
    auto [creds, err] = resolver.Profile(profileName, explicitProfile.has_value(), visited);
    if (err) return {{}, err};
    if (creds) {
      config.Creds = *creds;
    } else if (auto roleArn = env.GetNonEmpty("AWS_ROLE_ARN"),
               tokenFile = env.GetNonEmpty("AWS_WEB_IDENTITY_TOKEN_FILE");
               roleArn && tokenFile) {
      auto [token, tokenErr] = readTokenFile(*tokenFile);
      if (tokenErr) return {{}, tokenErr};
      AssumeRoleRequest request{*roleArn, env.GetNonEmpty("AWS_ROLE_SESSION_NAME").value_or(defaultSessionName()), 0,
                                ""};
      auto [webCreds, webErr] = assumeWithWebIdentity(config, request, token);
      if (webErr) return {{}, webErr};
      config.Creds = webCreds;
    } else {
      return {{}, Error::Make<ConfigError>(
                      "no credentials found (looked for AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY, profile \"" +
                      profileName + "\" in the shared files, and AWS_ROLE_ARN with AWS_WEB_IDENTITY_TOKEN_FILE)")};
    }
  }

  // A role without a web identity token is assumed on top of whichever credentials were found
  // above.
  if (!role.RoleARN.empty()) {
    auto [creds, err] = assume(config, roleRequest);
    if (err) return {{}, err};
    config.Creds = creds;
  }
  return {config, Error()};
}

}  // namespace cw::aws
