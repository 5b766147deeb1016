// IP addresses and prefixes as the reference parses and prints them (IPv4 and IPv6).
#include "hclfuncs/ip_prefix.h"

#include <algorithm>

#include "support/hex.h"

namespace cw::hclfuncs {

namespace {

// Four decimal fields of at most three digits, no leading zeros, each at most 255.
std::optional<IpBytes> parseIpv4(std::string_view s) {
  IpBytes out;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (s.empty() || s[0] != '.') return std::nullopt;
      s.remove_prefix(1);
    }
    size_t n = 0;
    int value = 0;
    while (n < s.size() && n < 4 && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
    // "0" is accepted but "01" is refused for its leading zero, and "256" is refused for its
    // value.
    if (n == 0 || n > 3 || value > 255 || (n > 1 && s[0] == '0')) return std::nullopt;
    out.push_back(static_cast<uint8_t>(value));
    s.remove_prefix(n);
  }
  // Anything left after the fourth field, such as ".5" in "1.2.3.4.5", rejects the whole address.
  if (!s.empty()) return std::nullopt;
  return out;
}

// Groups are written two bytes at a time into ip, with i counting filled bytes; ellipsis records
// the byte index where "::" appeared, and the groups after it are shifted right at the end.
std::optional<IpBytes> parseIpv6(std::string_view s) {
  IpBytes ip(16, 0);
  int ellipsis = -1;
  int i = 0;
  // A leading "::" is taken here because the loop expects a hex group first, and "::" alone is the
  // all-zero address.
  if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
    ellipsis = 0;
    s.remove_prefix(2);
    if (s.empty()) return ip;
  }
  while (i < 16) {
    size_t c = 0;
    int n = 0;
    while (c < s.size() && HexDigitValue(s[c]) >= 0) {
      // A fifth hex digit in one group rejects the address.
      if (c == 4) return std::nullopt;
      n = n * 16 + HexDigitValue(s[c++]);
    }
    if (c == 0) return std::nullopt;
    if (c < s.size() && s[c] == '.') {
      // A trailing dotted quad fills the last 32 bits.
      if ((ellipsis < 0 && i != 12) || i + 4 > 16) return std::nullopt;
      auto v4 = parseIpv4(s);
      if (!v4) return std::nullopt;
      std::copy(v4->begin(), v4->end(), ip.begin() + i);
      i += 4;
      s = {};
      break;
    }
    ip[i] = static_cast<uint8_t>(n >> 8);
    ip[i + 1] = static_cast<uint8_t>(n & 0xff);
    i += 2;
    s.remove_prefix(c);
    if (s.empty()) break;
    // A group must be followed by the end of the text or by a colon with more text after it, so a
    // trailing single colon fails.
    if (s[0] != ':' || s.size() == 1) return std::nullopt;
    s.remove_prefix(1);
    // A second colon marks "::" at the current byte index, and only one is allowed per address.
    if (s[0] == ':') {
      if (ellipsis >= 0) return std::nullopt;
      ellipsis = i;
      s.remove_prefix(1);
      if (s.empty()) break;
    }
  }
  if (!s.empty()) return std::nullopt;
  // For "1::2", i is 4 and ellipsis is 2; the second group moves to bytes 14-15 and bytes 2-13 are
  // zeroed.
  if (i < 16) {
    if (ellipsis < 0) return std::nullopt;
    int n = 16 - i;
    for (int j = i - 1; j >= ellipsis; --j) ip[j + n] = ip[j];
    for (int j = ellipsis + n - 1; j >= ellipsis; --j) ip[j] = 0;
  } else if (ellipsis >= 0) {
    // "::" must stand for at least one group of zeros.
    return std::nullopt;
  }
  return ip;
}

}  // namespace

// Accepts the IPv4-mapped form: ten zero bytes, then two 0xff bytes, then the four IPv4 bytes.
IpBytes ToIpv4(const IpBytes& ip) {
  if (ip.size() == 4) return ip;
  if (ip.size() != 16) return {};
  for (int i = 0; i < 10; ++i) {
    if (ip[i] != 0) return {};
  }
  if (ip[10] != 0xff || ip[11] != 0xff) return {};
  return IpBytes(ip.begin() + 12, ip.end());
}

IpBytes PrefixMask(int64_t ones, int bits) {
  if ((bits != 32 && bits != 128) || ones < 0 || ones > bits) return {};
  IpBytes mask(static_cast<size_t>(bits / 8), 0);
  // Bits are set from the most significant end, so ones 20 with bits 32 gives ff ff f0 00.
  for (int64_t k = 0; k < ones; ++k) mask[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(0x80 >> (k % 8));
  return mask;
}

std::optional<IpPrefix> ParseIpPrefix(std::string_view text) {
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view addr = text.substr(0, slash);
  std::string_view len = text.substr(slash + 1);
  std::optional<IpBytes> ip = parseIpv4(addr);
  if (!ip) ip = parseIpv6(addr);
  if (!ip) return std::nullopt;
  int bits = static_cast<int>(ip->size()) * 8;
  if (len.empty()) return std::nullopt;
  int64_t ones = 0;
  for (char c : len) {
    if (c < '0' || c > '9') return std::nullopt;
    ones = ones * 10 + (c - '0');
    // The cap keeps a long digit string from overflowing; any value this large already exceeds
    // both address sizes.
    if (ones > 0xFFFFFF) return std::nullopt;
  }
  if (ones > bits) return std::nullopt;
  IpBytes mask = PrefixMask(ones, bits);
  for (size_t i = 0; i < ip->size(); ++i) (*ip)[i] &= mask[i];
  return IpPrefix{std::move(*ip), static_cast<int>(ones), bits};
}

std::string FormatIp(const IpBytes& ip) {
  if (ip.empty()) return "<nil>";
  IpBytes v4 = ToIpv4(ip);
  if (v4.size() == 4) {
    return std::to_string(v4[0]) + "." + std::to_string(v4[1]) + "." + std::to_string(v4[2]) + "." +
           std::to_string(v4[3]);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  // Lengths other than 4 and 16 print as "?" followed by the bytes in hex.
  if (ip.size() != 16) {
    std::string out = "?";
    for (uint8_t b : ip) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    return out;
  }
  // The first longest run of two or more zero groups becomes "::".
  int e0 = -1, e1 = -1;
  for (int i = 0; i < 16; i += 2) {
    int j = i;
    while (j < 16 && ip[j] == 0 && ip[j + 1] == 0) j += 2;
    // A run replaces the best one only when it is strictly longer, so ties keep the earlier run; i
    // then skips past the run.
    if (j > i && j - i > e1 - e0) {
      e0 = i;
      e1 = j;
      i = j;
    }
  }
  // A single zero group, two bytes, is written out as "0" rather than "::".
  if (e1 - e0 <= 2) e0 = e1 = -1;
  std::string out;
  for (int i = 0; i < 16; i += 2) {
    if (i == e0) {
      out += "::";
      // Printing resumes at the first group after the run, and a run reaching the end leaves "::"
      // as the tail.
      i = e1;
      if (i >= 16) break;
    } else if (i > 0) {
      out += ':';
    }
    unsigned group = (unsigned(ip[i]) << 8) | ip[i + 1];
    char buf[8];
    int n = 0;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (group >> shift) & 15;
      // Leading zero nibbles are dropped but the last nibble is always kept, so 0x00a0 prints "a0"
      // and 0 prints "0".
      if (d != 0 || started || shift == 0) {
        buf[n++] = kHex[d];
        started = true;
      }
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string FormatIpNet(const IpBytes& ip, const IpBytes& mask) {
  IpBytes addr = ToIpv4(ip);
  if (addr.empty()) {
    if (ip.size() != 16) return "<nil>";
    addr = ip;
  }
  IpBytes m = mask;
  // A 4-byte mask needs a 4-byte address, while a 16-byte mask on an IPv4-mapped address keeps
  // only its last 4 bytes.
  if (m.size() == 4) {
    if (addr.size() != 4) return "<nil>";
  } else if (m.size() == 16) {
    if (addr.size() == 4) m.erase(m.begin(), m.begin() + 12);
  } else {
    return "<nil>";
  }
  int ones = 0;
  bool zeroSeen = false;
  bool contiguous = true;
  for (uint8_t b : m) {
    for (int k = 7; k >= 0; --k) {
      bool bit = (b >> k) & 1;
      if (bit && zeroSeen) contiguous = false;
      if (bit) ++ones;
      else zeroSeen = true;
    }
  }
  // A mask with a one after a zero has no single length, so it prints as hex instead, e.g.
  // ff00ff00.
  if (!contiguous) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : m) {
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    return FormatIp(addr) + "/" + hex;
  }
  return FormatIp(addr) + "/" + std::to_string(ones);
}

}  // namespace cw::hclfuncs
