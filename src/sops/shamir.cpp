// Lagrange interpolation at zero in the field GF(2^8) with the reducing polynomial x^8 + x^4 + x^3 + x + 1.
#include "sops/shamir.h"

#include <cstdint>
#include <set>

namespace cw::sops {

namespace {

uint8_t mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    const bool carry = (a & 0x80) != 0;
    a = static_cast<uint8_t>(a << 1);
    if (carry) a ^= 0x1b;
    b >>= 1;
  }
  return r;
}

// a^254 is the inverse of a non-zero a.
uint8_t inverse(uint8_t a) {
  uint8_t result = 1, base = a;
  for (int e = 254; e > 0; e >>= 1) {
    if (e & 1) result = mul(result, base);
    base = mul(base, base);
  }
  return result;
}

}  // namespace

std::pair<std::string, Error> CombineShares(const std::vector<std::string>& shares) {
  if (shares.size() < 2) return {"", Error::New("less than two parts cannot be used to reconstruct the secret")};
  const size_t len = shares.front().size();
  if (len < 2) return {"", Error::New("parts must be at least two bytes")};
  std::set<uint8_t> xs;
  for (const auto& s : shares) {
    if (s.size() != len) return {"", Error::New("all parts must be the same length")};
    const auto x = static_cast<uint8_t>(s.back());
    if (x == 0 || !xs.insert(x).second) return {"", Error::New("duplicate part detected")};
  }
  std::string secret(len - 1, '\0');
  for (size_t byte = 0; byte + 1 < len; ++byte) {
    uint8_t acc = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
      const auto xi = static_cast<uint8_t>(shares[i].back());
      uint8_t basis = 1;
      for (size_t j = 0; j < shares.size(); ++j) {
        if (i == j) continue;
        const auto xj = static_cast<uint8_t>(shares[j].back());
        // At x = 0 the term (x - xj) / (xi - xj) is xj / (xi ^ xj).
        basis = mul(basis, mul(xj, inverse(static_cast<uint8_t>(xi ^ xj))));
      }
      acc ^= mul(static_cast<uint8_t>(shares[i][byte]), basis);
    }
    secret[byte] = static_cast<char>(acc);
  }
  return {secret, {}};
}

}  // namespace cw::sops
