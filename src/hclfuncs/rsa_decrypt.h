// RSA PKCS#1 v1.5 decryption with private keys in PEM (PKCS#1, PKCS#8) or OpenSSH form.
#pragma once

#include <string>
#include <string_view>

namespace cw::hclfuncs {

struct RsaDecryptOutcome {
  // Which input was at fault, as the function reports it.
  enum class Failure { None, Ciphertext, Key, Decrypt };
  Failure failure = Failure::None;
  std::string plaintext;
  // The reference's text for the failure.
  std::string message;
};

// Decrypts `ciphertext_base64` (standard base64; line breaks ignored) with
// the unencrypted private key `key_text`. Never throws; every failure is an
// outcome with the reference's message.
RsaDecryptOutcome RsaDecrypt(std::string_view ciphertext_base64, std::string_view key_text);

}  // namespace cw::hclfuncs
