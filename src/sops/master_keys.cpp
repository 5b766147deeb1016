// The age, PGP and AWS KMS master keys; errors name the key (recipient, fingerprint, ARN), never a secret.
#include "sops/master_keys.h"

#include "platform/environment.h"
#include "platform/file_read.h"
#include "platform/path.h"
#include "platform/process.h"
#include "sops/crypto.h"

namespace cw::sops {

namespace {

// gpg never asks for a passphrase here (the pinentry mode is "error"), so a
// run this long is stuck on its agent or keyring lock.
constexpr std::chrono::seconds kGpgTimeout{30};
// The plaintext data key is 32 bytes; gpg's messages are short.
constexpr size_t kMaxGpgOutput = size_t{1} << 20;

// Appends to the identities already gathered, so every source adds to one set; a parse error names
// the source, never its content.
Error addIdentities(AgeIdentities& ids, std::string_view text, const std::string& source) {
  auto [parsed, err] = ParseAgeIdentities(text);
  if (err) return Error::Wrap("failed to parse age identities from " + source + ": " + err.Message(), err);
  ids.x25519.insert(ids.x25519.end(), parsed.begin(), parsed.end());
  return {};
}

}  // namespace

std::pair<AgeIdentities, Error> LoadAgeIdentities(const EnvLookupFn& lookupEnv) {
  AgeIdentities ids;
  bool anySource = false;
  if (auto key = lookupEnv("SOPS_AGE_KEY")) {
    anySource = true;
    // A malformed SOPS_AGE_KEY stops loading at once, even if other sources would parse.
    if (Error err = addIdentities(ids, *key, "SOPS_AGE_KEY")) return {{}, err};
  }
  if (auto file = lookupEnv("SOPS_AGE_KEY_FILE")) {
    anySource = true;
    // Once SOPS_AGE_KEY_FILE is set, an unreadable file is an error and not a skipped source.
    auto [text, err] = platform::ReadFile(*file);
    if (err) return {{}, Error::Wrap("failed to open SOPS_AGE_KEY_FILE file: " + err.Message(), err)};
    Error parseErr = addIdentities(ids, text, *file);
    // The file text holds secret keys, so it is wiped before a parse error is returned too.
    crypto::Wipe(text);
    if (parseErr) return {{}, parseErr};
  }
  std::string configDir;
  // An empty XDG_CONFIG_HOME counts as unset and falls back to HOME/.config.
  if (auto xdg = lookupEnv("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    configDir = *xdg;
  } else if (auto home = lookupEnv("HOME"); home && !home->empty()) {
    configDir = platform::Join(*home, ".config");
  }
  if (configDir.empty()) {
    // With no config directory and no environment source there is nothing to read, so this is an
    // error; with a source, the default file is simply skipped.
    if (!anySource) return {{}, Error::New("user config directory could not be determined")};
    return {std::move(ids), {}};
  }
  // The result is configDir/sops/age/keys.txt.
  const std::string path = platform::Join(configDir, "sops", platform::Join("age", "keys.txt"));
  auto [text, err] = platform::ReadFile(path);
  if (err) {
    // A missing default file fails only when it was the only possible source.
    if (!anySource) return {{}, Error::Wrap("failed to open file: " + err.Message(), err)};
    return {std::move(ids), {}};
  }
  Error parseErr = addIdentities(ids, text, path);
  crypto::Wipe(text);
  if (parseErr) return {{}, parseErr};
  return {std::move(ids), {}};
}

std::pair<std::string, Error> DecryptAgeKey(const MasterKey& key, const AgeIdentities& ids) {
  auto enc = key.fields.find("enc");
  if (enc == key.fields.end()) return {"", Error::New("age key " + key.Identifier() + " has no encrypted data key")};
  auto [plain, err] = AgeDecrypt(enc->second, ids);
  if (err) {
    return {"", Error::Wrap("failed to decrypt sops data key with age recipient " + key.Identifier() + ": " +
                                err.Message(),
                            err)};
  }
  return {std::move(plain), {}};
}

std::pair<std::string, Error> DecryptPgpKey(const MasterKey& key, const EnvLookupFn& lookupEnv) {
  auto enc = key.fields.find("enc");
  if (enc == key.fields.end()) return {"", Error::New("PGP key " + key.Identifier() + " has no encrypted data key")};
  std::string program = "gpg";
  // An empty SOPS_GPG_EXEC counts as unset and "gpg" is run.
  if (auto exec = lookupEnv("SOPS_GPG_EXEC"); exec && !exec->empty()) program = *exec;
  // Batch mode with pinentry mode "error" makes gpg fail instead of asking for a passphrase;
  // --decrypt goes last, after any --homedir.
  std::vector<std::string> args = {"--batch", "--no-tty", "--quiet", "--pinentry-mode", "error"};
  if (auto home = lookupEnv("GNUPGHOME"); home && !home->empty()) {
    args.push_back("--homedir");
    args.push_back(*home);
  }
  args.push_back("--decrypt");
  platform::ProcessSpec spec;
  spec.program = std::move(program);
  spec.args = std::move(args);
  // gpg finds its agent and terminal settings in the environment; it gets
  // this process's own, as a command run from a shell would.
  spec.env = platform::EnvironmentEntries();
  // The "enc" field, the armored encrypted data key, goes to gpg's standard input.
  spec.input = enc->second;
  spec.timeout = kGpgTimeout;
  spec.maxOutputBytes = kMaxGpgOutput;
  platform::ProcessResult run = platform::RunProcess(spec);
  const auto* failed = run.error.As<platform::ProcessError>();
  // A non-zero exit is reported with gpg's exit code and its standard error, trailing line breaks
  // removed; any output is wiped first.
  if (failed != nullptr && failed->failure == platform::ProcessFailure::ExitStatus) {
    // gpg's own report says which key was missing; it holds no secret.
    std::string why = run.err;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    crypto::Wipe(run.out);
    return {"", Error::New("failed to decrypt sops data key with pgp key " + key.Identifier() + ": gpg exited with " +
                           std::to_string(run.exitCode) + (why.empty() ? "" : ": " + why))};
  }
  // Every other failure (start, timeout, output limit) keeps the process error wrapped under this
  // message.
  if (run.error) {
    crypto::Wipe(run.out);
    return {"", Error::Wrap("failed to decrypt sops data key with pgp key " + key.Identifier() + ": " +
                                run.error.Message(),
                            run.error)};
  }
  return {std::move(run.out), {}};
}

std::pair<std::string, Error> DecryptKmsKey(const MasterKey& key, const KmsDecryptFn& kms) {
  // The ARN (or another identifying field) is used only in messages and in the request.
  const std::string arn = key.Identifier();
  if (!kms) return {"", Error::New("cannot decrypt with AWS KMS key " + arn + ": no AWS KMS client is configured")};
  auto enc = key.fields.find("enc");
  std::optional<std::string> blob;
  // A missing "enc" field and one that is not valid base64 give the same error below.
  if (enc != key.fields.end()) blob = crypto::Base64Decode(enc->second);
  if (!blob) return {"", Error::New("AWS KMS key " + arn + " has no valid encrypted data key")};
  KmsDecryptRequest req;
  req.arn = arn;
  req.ciphertext = std::move(*blob);
  // The encryption context read from the metadata is passed on as is; role and aws_profile are set
  // only when written.
  req.encryptionContext = key.context;
  if (auto role = key.fields.find("role"); role != key.fields.end()) req.role = role->second;
  if (auto profile = key.fields.find("aws_profile"); profile != key.fields.end()) req.awsProfile = profile->second;
  auto [plain, err] = kms(req);
  if (err) return {"", Error::Wrap("failed to decrypt sops data key with AWS KMS key " + arn + ": " + err.Message(), err)};
  return {std::move(plain), {}};
}

}  // namespace cw::sops
