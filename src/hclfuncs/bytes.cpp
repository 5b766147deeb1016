// Digests through OpenSSL's EVP interface; hex and base64 written out by table.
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

std::string HexLower(std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (unsigned char c : data) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(data[i])) << 16) | (uint32_t(uint8_t(data[i + 1])) << 8) |
                 uint8_t(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = data.size() - i;
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(data[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text, size_t* error_offset) {
  auto fail = [&](size_t at) -> std::optional<std::string> {
    if (error_offset) *error_offset = at;
    return std::nullopt;
  };
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  size_t si = 0;
  // One group of four symbols per round, as the reference's decoder reads them.
  while (true) {
    int s[4] = {0, 0, 0, 0};
    int len = 4;
    bool end = false;
    for (int j = 0; j < 4; ++j) {
      if (si == text.size()) {
        if (j == 0) return out;
        return fail(si - static_cast<size_t>(j));
      }
      char in = text[si++];
      int v = sextet(in);
      if (v >= 0) {
        s[j] = v;
        continue;
      }
      if (isBreak(in)) {
        --j;
        continue;
      }
      if (in != '=' || j < 2) return fail(si - 1);
      if (j == 2) {
        while (si < text.size() && isBreak(text[si])) ++si;
        if (si == text.size()) return fail(text.size());
        if (text[si] != '=') return fail(si - 1);
        ++si;
      }
      while (si < text.size() && isBreak(text[si])) ++si;
      if (si < text.size()) return fail(si);
      len = j;
      end = true;
      break;
    }
    uint32_t v = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
    out += char(v >> 16);
    if (len > 2) out += char((v >> 8) & 0xff);
    if (len > 3) out += char(v & 0xff);
    if (end) return out;
  }
}

}  // namespace cw::hclfuncs
