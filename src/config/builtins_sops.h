// The sops_decrypt_file built-in: decrypting an encrypted file next to the configuration, with the per-run cache and the environment lock.
#pragma once

#include <string>
#include <utility>

#include "config/adapters.h"
#include "config/call_context.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "sops/decrypt.h"
#include "support/error.h"

namespace cw::config {

// sops_decrypt_file(path): the decrypted file as text. The format follows
// the extension (SopsFormatForPath); a relative path is taken from
// WorkingDir and recorded in FilesRead. The parsing context's Env entries
// that the process lacks are set in the process environment while the
// file is decrypted, under the process-wide environment lock, and removed
// afterwards. A data-key failure becomes the list of its key groups'
// errors; plaintext that is not UTF-8 is InvalidSopsFormatError. Results
// are kept in the run's decrypted-file cache; log lines give the length
// of a plaintext, never its text.
std::pair<std::string, Error> SopsDecryptFile(const CallContext& call, const ParsingContext& ctx,
                                              const cwlog::Logger& logger, const Texts& args);

// The format a file name asks for: ".yaml"/".yml", ".json", ".env"
// (dotenv), ".ini", anything else binary.
sops::Format SopsFormatForPath(const std::string& path);

// Replaces the AWS KMS client that KMS-encrypted files are decrypted with,
// for the whole process (by default our own AWS client, configured from the
// process environment, the key's role and profile). Safe to call while
// decryptions run; tests install fakes.
void SetSopsKmsClient(sops::KmsDecryptFn kms);

}  // namespace cw::config
