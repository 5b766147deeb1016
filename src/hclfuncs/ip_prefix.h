// IP addresses and prefixes as the reference parses and prints them (IPv4 and IPv6).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::hclfuncs {

// Address bytes: 4 for IPv4, 16 for IPv6 (an IPv4-mapped IPv6 address keeps
// 16 bytes but prints as a dotted quad). Empty means "no address".
using IpBytes = std::vector<uint8_t>;

// A parsed "address/length" prefix: `ip` is masked to the prefix and has
// bits/8 bytes.
struct IpPrefix {
  IpBytes ip;
  int ones = 0;
  int bits = 0;
};

// Parses "a.b.c.d/n" or "v6-address/n". The address is masked to the
// network (host bits are dropped). nullopt for anything else, including
// IPv4 fields with leading zeros, zones and lengths beyond the address size.
std::optional<IpPrefix> ParseIpPrefix(std::string_view text);

// The mask of `ones` leading one-bits in an address of `bits` bits (32 or
// 128); empty when ones is outside [0, bits].
IpBytes PrefixMask(int64_t ones, int bits);

// An address as text: dotted quad for IPv4 (and IPv4-mapped IPv6), RFC 5952
// compressed form for IPv6, "<nil>" for no address.
std::string FormatIp(const IpBytes& ip);

// A network as text, "address/length", as the reference prints it: the
// address is printed as given (not masked again), an IPv4-mapped address
// counts only the mask's last 32 bits, and an invalid mask prints "<nil>".
std::string FormatIpNet(const IpBytes& ip, const IpBytes& mask);

// The IPv4 form of a 4-byte or IPv4-mapped 16-byte address; empty otherwise.
IpBytes ToIpv4(const IpBytes& ip);

}  // namespace cw::hclfuncs
