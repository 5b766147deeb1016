// The cryptographic primitives the decryptor needs, as small value-returning wrappers over OpenSSL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw::sops::crypto {

// Byte strings are std::string throughout: keys, nonces, ciphertexts.

// AES-256-GCM with a nonce of any length (the file format uses 32 bytes)
// and a 16-byte tag; nullopt when the key has the wrong size or the tag
// does not authenticate the ciphertext and `aad`.
std::optional<std::string> AesGcmOpen(std::string_view key, std::string_view nonce, std::string_view ciphertext,
                                      std::string_view tag, std::string_view aad);

// ChaCha20-Poly1305 (32-byte key, 12-byte nonce); `sealed` ends with the
// 16-byte tag. nullopt when it does not authenticate.
std::optional<std::string> ChaChaPolyOpen(std::string_view key, std::string_view nonce, std::string_view sealed);

// HKDF-SHA256 of `length` bytes.
std::string Hkdf(std::string_view ikm, std::string_view salt, std::string_view info, size_t length);

std::string HmacSha256(std::string_view key, std::string_view data);

// scrypt with r = 8, p = 1 and N = 2^logN; nullopt when OpenSSL refuses.
std::optional<std::string> Scrypt(std::string_view password, std::string_view salt, int logN, size_t length);

// X25519(scalar, point); nullopt for a bad size or an all-zero result
// (a low-order point).
std::optional<std::string> X25519(std::string_view scalar, std::string_view point);
// The public key of a 32-byte private scalar.
std::optional<std::string> X25519Public(std::string_view scalar);

// The SHA-512 digest, streamed.
class Sha512 {
 public:
  Sha512();
  ~Sha512();
  Sha512(const Sha512&) = delete;
  Sha512& operator=(const Sha512&) = delete;
  void Update(std::string_view data);
  // Upper-case hexadecimal digest; the object is spent afterwards.
  std::string HexUpper();

 private:
  void* ctx_;
};

// Constant-time equality of two byte strings of the same length.
bool SecureEqual(std::string_view a, std::string_view b);

// Standard base64 with padding; nullopt on any invalid character or length,
// or on non-zero trailing bits.
std::optional<std::string> Base64Decode(std::string_view text);
// Standard base64 without padding (the age header's form); a padded or
// non-canonical text is refused.
std::optional<std::string> Base64DecodeRaw(std::string_view text);

// Overwrites a secret before its memory is released.
void Wipe(std::string& secret);

}  // namespace cw::sops::crypto
