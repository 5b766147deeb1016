// Digests through OpenSSL's EVP interface, and the base64 rules the functions decode by.
#include "hclfuncs/bytes.h"

#include <openssl/evp.h>

#include <array>

namespace cw::hclfuncs {

std::string Digest(DigestAlgorithm algorithm, std::string_view data) {
  const EVP_MD* md = nullptr;
  switch (algorithm) {
    case DigestAlgorithm::Md5: md = EVP_md5(); break;
    case DigestAlgorithm::Sha1: md = EVP_sha1(); break;
    case DigestAlgorithm::Sha256: md = EVP_sha256(); break;
    case DigestAlgorithm::Sha512: md = EVP_sha512(); break;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

std::optional<std::string> Base64Decode(std::string_view text, size_t* error_offset) {
  // Line breaks from wrapped input are tolerated; non-zero trailing bits are
  // dropped rather than refused.
  static constexpr Base64Rules kRules{Base64Padding::Required, true, false};
  return cw::Base64Decode(text, kRules, error_offset);
}

}  // namespace cw::hclfuncs
