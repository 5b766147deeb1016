// A small INI reader for the shared files, and where those files are.
#include "aws/shared_config.h"

#include <cctype>

#include "aws/errors.h"
#include "platform/file_read.h"
#include "platform/file_status.h"
#include "platform/path.h"

namespace cw::aws {

namespace {

// Trimming carriage returns as well lets files with CRLF line ends parse like LF files.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The profile a section header names, or nullopt for sections that are not
// profiles.
std::optional<std::string> profileOfSection(std::string_view header, bool configFile) {
  // In the credentials file, the whole header is the profile's name. In the config file, only
  // "default" and "profile <name>" name profiles. For example, "[profile dev]" gives "dev", while
  // "[profiledev]" and "[sso-session x]" give nullopt.
  header = trim(header);
  if (!configFile) return std::string(header);
  if (header == "default") return std::string("default");
  if (header.rfind("profile", 0) == 0 && header.size() > 7 && (header[7] == ' ' || header[7] == '\t')) {
    return std::string(trim(header.substr(7)));
  }
  return std::nullopt;
}

// HOME is preferred; USERPROFILE is tried only when HOME is unset or empty.
std::optional<std::string> homeDir(const Environment& env) {
  if (auto home = env.GetNonEmpty("HOME")) return home;
  return env.GetNonEmpty("USERPROFILE");
}

// A set variable is used as given, except that a leading "~/" is expanded with the home directory.
// When the variable is unset, the path is <home>/.aws/<fileName>. With no home directory the
// result is nullopt, which readIni treats as no file.
std::optional<std::string> filePath(const Environment& env, const char* variable, const char* fileName) {
  if (auto path = env.GetNonEmpty(variable)) {
    if (path->rfind("~/", 0) == 0) {
      auto home = homeDir(env);
      if (!home) return std::nullopt;
      return platform::Join(*home, path->substr(2));
    }
    return path;
  }
  auto home = homeDir(env);
  if (!home) return std::nullopt;
  return platform::Join(*home, ".aws", fileName);
}

std::pair<std::map<std::string, ProfileSettings>, Error> readIni(const std::optional<std::string>& path,
                                                                 bool configFile) {
  if (!path) return {{}, Error()};
  platform::FileStatus status = platform::Stat(*path);
  // Only a file that is definitely absent counts as empty. Any other stat result goes on to
  // ReadFile, which reports real failures.
  if (!status.exists && status.notFound) return {{}, Error()};
  auto [text, err] = platform::ReadFile(*path);
  if (err) {
    const std::string which = configFile ? "config" : "credentials";
    return {{}, Error::Make<ConfigError>("cannot read shared " + which + " file", err)};
  }
  return {SharedConfig::ParseIni(text, configFile), Error()};
}

}  // namespace

// Lines are read one at a time. Keys are lowercased, and values are kept trimmed but otherwise as
// written. A repeated section header reopens the same entry, and a repeated key keeps its last
// value.
std::map<std::string, ProfileSettings> SharedConfig::ParseIni(std::string_view text, bool configFile) {
  std::map<std::string, ProfileSettings> sections;
  ProfileSettings* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    std::string_view line = trim(raw);
    // Comments are recognised only at the start of a line, so "key = v # x" keeps "v # x" as its
    // value.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // The current section is cleared at every header, so keys under a malformed or non-profile
      // section are dropped rather than added to the previous profile.
      current = nullptr;
      if (close == std::string_view::npos) continue;
      if (auto name = profileOfSection(line.substr(1, close - 1), configFile); name && !name->empty()) {
        current = &sections[*name];
      }
      continue;
    }
    // Indented lines, such as nested sub-settings, are skipped, as are keys before any profile
    // header. raw is never empty here, because the trimmed line is not.
    if (current == nullptr || raw.front() == ' ' || raw.front() == '\t') continue;
    // The split happens at the first '=', so "a = b = c" gives key "a" with value "b = c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = lower(trim(line.substr(0, eq)));
    if (key.empty()) continue;
    (*current)[key] = std::string(trim(line.substr(eq + 1)));
  }
  return sections;
}

std::pair<SharedConfig, Error> SharedConfig::Load(const Environment& env) {
  SharedConfig shared;
  // The config file is read first, and an error in either file fails the whole load.
  auto [config, configErr] = readIni(filePath(env, "AWS_CONFIG_FILE", "config"), true);
  if (configErr) return {{}, configErr};
  auto [credentials, credentialsErr] = readIni(filePath(env, "AWS_SHARED_CREDENTIALS_FILE", "credentials"), false);
  if (credentialsErr) return {{}, credentialsErr};
  shared.config_ = std::move(config);
  shared.credentials_ = std::move(credentials);
  return {std::move(shared), Error()};
}

// Keys from the credentials file override the same keys from the config file. For example, config
// {region: eu-west-1, aws_access_key_id: A} merged with credentials {aws_access_key_id: B} gives
// region eu-west-1 and key B.
std::optional<ProfileSettings> SharedConfig::Profile(const std::string& name) const {
  auto fromConfig = config_.find(name);
  auto fromCredentials = credentials_.find(name);
  if (fromConfig == config_.end() && fromCredentials == credentials_.end()) return std::nullopt;
  ProfileSettings merged;
  if (fromConfig != config_.end()) merged = fromConfig->second;
  if (fromCredentials != credentials_.end()) {
    for (const auto& [key, value] : fromCredentials->second) merged[key] = value;
  }
  return merged;
}

}  // namespace cw::aws
