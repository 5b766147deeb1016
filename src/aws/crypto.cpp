// SHA-256 and HMAC through OpenSSL, and the base64 rules of the service answers.
#include "aws/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace cw::aws {

// EVP_Digest writes into a buffer sized for any digest and reports how many bytes it wrote, which
// is 32 for SHA-256. The result is those raw bytes, not hex text.
std::string Sha256(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

// The key is passed with its length rather than as a C string, so keys that hold zero bytes work.
// Each key in a derived signing-key chain is itself a raw 32-byte HMAC result.
std::string HmacSha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out.data(), &len);
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

std::optional<std::string> Base64Decode(std::string_view text) {
  // The rules are built once as a constant and shared by every call.
  static constexpr Base64Rules kRules{Base64Padding::Required, false, false};
  return cw::Base64Decode(text, kRules);
}

}  // namespace cw::aws
