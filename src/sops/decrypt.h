// Decrypting a sops-encrypted file: the public entry points, the options that supply keys, and the data-key error.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace cw::sops {

// The file formats: the document's syntax, and what the plaintext looks like.
enum class Format { Binary, Dotenv, Ini, Json, Yaml };

// "binary", "dotenv", "ini", "json" or "yaml"; nullopt for any other name.
std::optional<Format> ParseFormat(std::string_view name);
std::string_view FormatName(Format format);

// One AWS KMS decryption as a key group asks for it.
struct KmsDecryptRequest {
  std::string arn;
  std::string ciphertext;  // the key's encrypted data key, base64-decoded
  std::map<std::string, std::string> encryptionContext;
  std::string role;        // a role to assume first; empty for none
  std::string awsProfile;  // a named profile; empty for the default
};
// Returns the plaintext data key, or an error.
using KmsDecryptFn = std::function<std::pair<std::string, Error>(const KmsDecryptRequest&)>;

using EnvLookupFn = std::function<std::optional<std::string>(const std::string& name)>;

struct DecryptOptions {
  // Where SOPS_AGE_KEY, SOPS_AGE_KEY_FILE, XDG_CONFIG_HOME, HOME, GNUPGHOME
  // and SOPS_GPG_EXEC are read; the process environment when empty.
  EnvLookupFn lookupEnv;
  // The AWS KMS client; without one, KMS keys fail with an error naming the key.
  KmsDecryptFn kms;
  // Passphrases offered to age files encrypted with a passphrase
  // (scrypt); none by default.
  std::vector<std::string> agePassphrases;
};

// No key group gave up its part of the data key (or too few did, when
// the key is split). GroupResults holds one entry per key group in file
// order: no error for a group that succeeded, else why it failed.
struct GetDataKeyError : ErrorDetail {
  GetDataKeyError(int required, std::vector<Error> results)
      : RequiredSuccessfulKeyGroups(required), GroupResults(std::move(results)) {}
  std::string Message() const override;
  int RequiredSuccessfulKeyGroups;
  std::vector<Error> GroupResults;
};

// Decrypts the text of an encrypted file and returns the plaintext file:
// the document without its metadata for the structured formats, the
// stored bytes for the binary format. The MAC must match. Errors never
// contain plaintext; a data-key failure is a GetDataKeyError.
std::pair<std::string, Error> Decrypt(std::string_view content, Format format, const DecryptOptions& options = {});

// Reads the file at `path` and decrypts it.
std::pair<std::string, Error> DecryptFile(const std::string& path, Format format, const DecryptOptions& options = {});

}  // namespace cw::sops
