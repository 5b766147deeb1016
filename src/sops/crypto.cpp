// OpenSSL behind the primitives of crypto.h; every failure becomes an empty result, never an exception.
#include "sops/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <array>
#include <memory>

#include "support/base64.h"
#include "support/hex.h"

namespace cw::sops::crypto {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Views bytes as unsigned char for OpenSSL; the non-const string overload gives writable output
// buffers.
const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// One AEAD open: the shared shape of AES-GCM and ChaCha20-Poly1305.
std::optional<std::string> aeadOpen(const EVP_CIPHER* cipher, std::string_view key, std::string_view nonce,
                                    std::string_view ciphertext, std::string_view tag, std::string_view aad) {
  // The tag length is fixed at 16, and an empty or over-long nonce is refused before any OpenSSL
  // call.
  if (tag.size() != 16 || nonce.empty() || nonce.size() > 128) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The cipher is set first without key or nonce, so its key length can be checked and the nonce
  // length set before the second init loads both.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1) return std::nullopt;
  if (static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx.get())) != key.size()) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1) {
    return std::nullopt;
  }
  if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1) return std::nullopt;
  int len = 0;
  // Additional data goes through DecryptUpdate with a null output buffer; it is skipped when
  // empty.
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1) {
    return std::nullopt;
  }
  // The output gets 16 bytes of slack beyond the ciphertext for anything Final writes, and is
  // trimmed to written + tail afterwards.
  std::string out(ciphertext.size() + 16, '\0');
  int written = 0;
  if (!ciphertext.empty() &&
      EVP_DecryptUpdate(ctx.get(), bytes(out), &written, bytes(ciphertext), static_cast<int>(ciphertext.size())) != 1) {
    return std::nullopt;
  }
  // The tag is copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
  std::string tagCopy(tag);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, 16, tagCopy.data()) != 1) return std::nullopt;
  int tail = 0;
  // Final is where the tag is checked; on failure the bytes already decrypted are wiped, so
  // unauthenticated plaintext is never returned.
  if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + written, &tail) != 1) {
    Wipe(out);
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + tail));
  return out;
}

std::optional<std::string> x25519Key(std::string_view scalar, std::string_view point) {
  if (scalar.size() != 32 || point.size() != 32) return std::nullopt;
  // Raw 32-byte keys become EVP_PKEY objects; deriving then multiplies the point by the scalar.
  Pkey priv(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(scalar), 32), EVP_PKEY_free);
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(point), 32), EVP_PKEY_free);
  if (!priv || !peer) return std::nullopt;
  PkeyCtx ctx(EVP_PKEY_CTX_new(priv.get(), nullptr), EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1) {
    return std::nullopt;
  }
  std::string out(32, '\0');
  size_t len = out.size();
  // A secret of any length other than 32 counts as failure.
  if (EVP_PKEY_derive(ctx.get(), bytes(out), &len) != 1 || len != 32) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> AesGcmOpen(std::string_view key, std::string_view nonce, std::string_view ciphertext,
                                      std::string_view tag, std::string_view aad) {
  // Only a 32-byte key is accepted, which matches AES-256-GCM; the nonce length is passed through
  // to aeadOpen.
  if (key.size() != 32) return std::nullopt;
  return aeadOpen(EVP_aes_256_gcm(), key, nonce, ciphertext, tag, aad);
}

std::optional<std::string> ChaChaPolyOpen(std::string_view key, std::string_view nonce, std::string_view sealed) {
  // `sealed` is the ciphertext followed by its 16-byte tag; a 16-byte input opens to an empty
  // string.
  if (key.size() != 32 || nonce.size() != 12 || sealed.size() < 16) return std::nullopt;
  return aeadOpen(EVP_chacha20_poly1305(), key, nonce, sealed.substr(0, sealed.size() - 16),
                  sealed.substr(sealed.size() - 16), {});
}

// HKDF-SHA-256, extract then expand, producing `length` bytes; any failure returns an empty
// string.
std::string Hkdf(std::string_view ikm, std::string_view salt, std::string_view info, size_t length) {
  std::string out(length, '\0');
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr), EVP_PKEY_CTX_free);
  size_t len = length;
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes(salt), static_cast<int>(salt.size())) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytes(ikm), static_cast<int>(ikm.size())) != 1 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytes(info), static_cast<int>(info.size())) != 1 ||
      EVP_PKEY_derive(ctx.get(), bytes(out), &len) != 1) {
    return {};
  }
  return out;
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  std::string out(32, '\0');
  unsigned int len = 32;
  // HMAC returns null on failure and the result is then empty; SecureEqual of an empty string with
  // a 32-byte MAC is false.
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes(data), data.size(), bytes(out), &len) ==
      nullptr) {
    return {};
  }
  return out;
}

std::optional<std::string> Scrypt(std::string_view password, std::string_view salt, int logN, size_t length) {
  if (logN < 1 || logN > 30) return std::nullopt;
  const uint64_t n = uint64_t{1} << logN;
  // N = 2^logN with r = 8 and p = 1; maxMem allows scrypt's 128·r·N bytes plus 64 MiB, so logN 18
  // gives 256 MiB + 64 MiB = 320 MiB.
  const uint64_t maxMem = 128 * 8 * n + (uint64_t{64} << 20);
  std::string out(length, '\0');
  if (EVP_PBE_scrypt(password.data(), password.size(), bytes(salt), salt.size(), n, 8, 1, maxMem, bytes(out),
                     length) != 1) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> X25519(std::string_view scalar, std::string_view point) {
  auto shared = x25519Key(scalar, point);
  if (!shared) return std::nullopt;
  // An all-zero shared secret, which low-order points produce, is refused.
  if (SecureEqual(*shared, std::string(32, '\0'))) return std::nullopt;
  return shared;
}

std::optional<std::string> X25519Public(std::string_view scalar) {
  if (scalar.size() != 32) return std::nullopt;
  Pkey priv(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(scalar), 32), EVP_PKEY_free);
  if (!priv) return std::nullopt;
  std::string out(32, '\0');
  size_t len = out.size();
  if (EVP_PKEY_get_raw_public_key(priv.get(), bytes(out), &len) != 1 || len != 32) return std::nullopt;
  return out;
}

// The context is set to SHA-512 once at construction; Update feeds it in order.
Sha512::Sha512() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha512(), nullptr); }
Sha512::~Sha512() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Sha512::Update(std::string_view data) { EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()); }
std::string Sha512::HexUpper() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  // Finalizing finishes the context; the 64 digest bytes become 128 upper-case hex characters.
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest.data(), &len);
  return HexEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), len), HexCase::Upper);
}

bool SecureEqual(std::string_view a, std::string_view b) {
  // Only the lengths are compared directly; equal-length contents go through CRYPTO_memcmp, whose
  // time does not depend on where they differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Both forms refuse white space and non-zero trailing bits, so that each
// byte string has one encoding.
std::optional<std::string> Base64Decode(std::string_view text) {
  // Padding required: this form decodes the armored body.
  static constexpr Base64Rules kRules{Base64Padding::Required, false, true};
  return cw::Base64Decode(text, kRules);
}
std::optional<std::string> Base64DecodeRaw(std::string_view text) {
  // Padding forbidden: this form decodes stanza arguments, stanza bodies and the header MAC.
  static constexpr Base64Rules kRules{Base64Padding::Forbidden, false, true};
  return cw::Base64Decode(text, kRules);
}

void Wipe(std::string& secret) {
  // OPENSSL_cleanse overwrites the bytes in a way the compiler does not drop; clear then empties
  // the string.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

}  // namespace cw::sops::crypto
