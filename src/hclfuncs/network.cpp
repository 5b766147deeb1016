// IP network functions: cidrhost, cidrnetmask, cidrsubnet, cidrsubnets (IPv4 and IPv6).
#include <gmp.h>

#include <optional>
#include <string>
#include <vector>

#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"
#include "hclfuncs/ip_prefix.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// An arbitrary-size integer: host and subnet numbers may be any whole number.
class BigInt {
 public:
  BigInt() { mpz_init(v_); }
  explicit BigInt(long v) { mpz_init_set_si(v_, v); }
  BigInt(const BigInt& o) { mpz_init_set(v_, o.v_); }
  BigInt& operator=(const BigInt& o) {
    mpz_set(v_, o.v_);
    return *this;
  }
  ~BigInt() { mpz_clear(v_); }

  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }
  int Sign() const { return mpz_sgn(v_); }
  int Compare(const BigInt& o) const { return mpz_cmp(v_, o.v_); }
  // Bytes of the magnitude, most significant first, without leading zeros.
  std::vector<uint8_t> MagnitudeBytes() const {
    size_t count = (mpz_sizeinbase(v_, 2) + 7) / 8;
    std::vector<uint8_t> out(count);
    size_t written = 0;
    if (Sign() != 0) mpz_export(out.data(), &written, 1, 1, 1, 0, v_);
    out.resize(written);
    return out;
  }
  // The low 64 bits of the magnitude, as the reference reads a subnet number.
  uint64_t LowMagnitudeBits() const {
    std::vector<uint8_t> b = MagnitudeBytes();
    uint64_t v = 0;
    size_t start = b.size() > 8 ? b.size() - 8 : 0;
    for (size_t i = start; i < b.size(); ++i) v = (v << 8) | b[i];
    return v;
  }
  std::string ToString() const {
    std::string s(mpz_sizeinbase(v_, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, v_);
    s.resize(std::char_traits<char>::length(s.c_str()));
    return s;
  }
  static BigInt FromBytes(const IpBytes& b) {
    BigInt r;
    if (!b.empty()) mpz_import(r.v_, b.size(), 1, 1, 1, 0, b.data());
    return r;
  }

 private:
  mpz_t v_;
};

// A whole number argument as a big integer; nullopt when it has a fraction
// or is infinite. Magnitudes so large that their decimal form uses an
// exponent are returned as nullopt too via `huge`.
struct WholeBig {
  BigInt value;
  bool huge = false;  // too large to hold exactly; only its text is known
  std::string text;
};

std::optional<WholeBig> wholeBig(const Value& v) {
  hcl::Number n = v.AsNumber();
  if (!n.IsInt()) return std::nullopt;
  WholeBig out;
  out.text = n.ToString();
  if (out.text.find('e') != std::string::npos ||
      mpz_set_str(out.value.get(), out.text.c_str(), 10) != 0) {
    out.huge = true;
  }
  return out;
}

constexpr const char* kWholeNumber = "value must be a whole number";

std::string invalidPrefix(std::string_view text) {
  return "invalid CIDR expression: invalid CIDR address: " + std::string(text);
}

// The address of `bits` bits holding `value`, as the reference packs it:
// the magnitude's bytes right-aligned. A magnitude with more bytes than the
// address has crashes the reference.
std::optional<IpBytes> packAddress(const BigInt& value, int bits) {
  std::vector<uint8_t> mag = value.MagnitudeBytes();
  size_t size = static_cast<size_t>(bits / 8);
  if (mag.size() > size) return std::nullopt;
  IpBytes out(size, 0);
  std::copy(mag.begin(), mag.end(), out.end() - static_cast<std::ptrdiff_t>(mag.size()));
  return out;
}

FunctionResult addressOverflow() { return PanicError("runtime error: index out of range [-1]"); }

hcl::Function cidrHostFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The address with the given host number inside a prefix.";
  spec.params = {Param("prefix", Type::String()), Param("hostnum", Type::Number())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto num = wholeBig(args[1]);
    if (!num) return CallError(kWholeNumber);
    auto prefix = ParseIpPrefix(args[0].AsString());
    if (!prefix) return CallError(invalidPrefix(args[0].AsString()));
    int hostLen = prefix->bits - prefix->ones;
    auto fail = [&](const std::string& shown) {
      return CallError("prefix of " + std::to_string(prefix->ones) + " does not accommodate a host numbered " + shown);
    };
    if (num->huge) return fail(num->text);
    BigInt max;
    mpz_ui_pow_ui(max.get(), 2, static_cast<unsigned long>(hostLen));
    mpz_sub_ui(max.get(), max.get(), 1);
    BigInt host = num->value;
    if (host.Sign() < 0) {
      // Negative numbers count back from the end: -1 is the last address.
      mpz_add(host.get(), host.get(), max.get());
      mpz_add_ui(host.get(), host.get(), 1);
    }
    if (host.Sign() < 0 || host.Compare(max) > 0) return fail(host.ToString());
    int bitlength = ToIpv4(prefix->ip).empty() ? 128 : 32;
    BigInt combined = BigInt::FromBytes(prefix->ip);
    mpz_ior(combined.get(), combined.get(), host.get());
    auto ip = packAddress(combined, bitlength);
    if (!ip) return addressOverflow();
    return Value::StringValNormalized(FormatIp(*ip));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function cidrNetmaskFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The mask of a prefix, written as an address.";
  spec.params = {Param("prefix", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto prefix = ParseIpPrefix(args[0].AsString());
    if (!prefix) return CallError(invalidPrefix(args[0].AsString()));
    return Value::StringValNormalized(FormatIp(PrefixMask(prefix->ones, prefix->bits)));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function cidrSubnetFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Subnet number netnum of the prefix extended by newbits bits.";
  spec.params = {Param("prefix", Type::String()), Param("newbits", Type::Number()),
                 Param("netnum", Type::Number())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto newbits = WholeInt64(args[1]);
    if (!newbits) return CallError(std::string(kWholeNumberMessage));
    auto num = wholeBig(args[2]);
    if (!num) return CallError(kWholeNumber);
    auto prefix = ParseIpPrefix(args[0].AsString());
    if (!prefix) return CallError(invalidPrefix(args[0].AsString()));
    const int parentLen = prefix->ones;
    const int addrLen = prefix->bits;
    // The reference adds in 64-bit arithmetic that wraps around.
    const int64_t newPrefixLen =
        static_cast<int64_t>(static_cast<uint64_t>(parentLen) + static_cast<uint64_t>(*newbits));
    if (newPrefixLen > addrLen) {
      return CallError("insufficient address space to extend prefix of " + std::to_string(parentLen) + " by " +
                       std::to_string(*newbits));
    }
    // Negative newbits are not refused: they shorten the prefix, and any
    // subnet number passes the check below.
    uint64_t maxNetNum = (*newbits >= 0 && *newbits < 64) ? (uint64_t{1} << *newbits) - 1 : UINT64_MAX;
    if (num->huge) return addressOverflow();
    if (num->value.LowMagnitudeBits() > maxNetNum) {
      return CallError("prefix extension of " + std::to_string(*newbits) + " does not accommodate a subnet numbered " +
                       num->value.ToString());
    }
    const uint64_t shift = static_cast<uint64_t>(addrLen) - static_cast<uint64_t>(newPrefixLen);
    BigInt combined = BigInt::FromBytes(prefix->ip);
    if (num->value.Sign() != 0) {
      // Beyond this shift the number cannot fit any address; computing it
      // would only allocate a huge integer.
      if (shift > 256) return addressOverflow();
      BigInt shifted;
      mpz_mul_2exp(shifted.get(), num->value.get(), static_cast<mp_bitcnt_t>(shift));
      mpz_ior(combined.get(), combined.get(), shifted.get());
    }
    auto ip = packAddress(combined, addrLen);
    if (!ip) return addressOverflow();
    return Value::StringValNormalized(FormatIpNet(*ip, PrefixMask(newPrefixLen, addrLen)));
  };
  return hcl::Function(std::move(spec));
}

// Fixed-width address arithmetic for consecutive subnet allocation.
IpBytes orBytes(IpBytes a, const IpBytes& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] |= b[i];
  return a;
}
IpBytes andBytes(IpBytes a, const IpBytes& b) {
  for (size_t i = 0; i < a.size(); ++i) a[i] &= b[i];
  return a;
}
IpBytes notBytes(IpBytes a) {
  for (auto& x : a) x = static_cast<uint8_t>(~x);
  return a;
}
// Adds (or subtracts) one, wrapping around; `wrapped` tells whether it did.
IpBytes stepBytes(IpBytes a, bool up, bool* wrapped) {
  for (size_t i = a.size(); i-- > 0;) {
    if (up) {
      if (++a[i] != 0) {
        *wrapped = false;
        return a;
      }
    } else {
      if (a[i]-- != 0) {
        *wrapped = false;
        return a;
      }
    }
  }
  *wrapped = true;
  return a;
}

// No configuration allocates more subnets in one call; the bound keeps a
// generated argument list from building an enormous result.
constexpr size_t kMaxSubnets = 65536;

hcl::Function cidrSubnetsFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Consecutive subnets of the prefix, one per newbits argument.";
  spec.params = {Param("prefix", Type::String())};
  spec.var_param = Param("newbits", Type::Number());
  spec.return_type = Type::List(Type::String());
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto prefix = ParseIpPrefix(args[0].AsString());
    if (!prefix) return ArgError(0, invalidPrefix(args[0].AsString()));
    if (args.size() == 1) return Value::ListValEmpty(Type::String());
    if (args.size() - 1 > kMaxSubnets) {
      return CallError("too many subnets requested (" + std::to_string(args.size() - 1) + "); at most " +
                       std::to_string(kMaxSubnets) + " are allowed in one call");
    }
    const int start = prefix->ones;
    const int bits = prefix->bits;
    const char* family = bits == 32 ? "IPv4" : "IPv6";
    // The subnet before the first one: the address just below the prefix,
    // masked to the first subnet's length.
    IpBytes current;
    IpBytes currentMask;
    std::vector<Value> out;
    for (size_t i = 1; i < args.size(); ++i) {
      int index = static_cast<int>(i);
      auto extend = WholeInt64(args[i]);
      if (!extend) return ArgError(index, std::string(kWholeNumberMessage));
      if (*extend < 1) return ArgError(index, "must extend prefix by at least one bit");
      if (*extend > 32) return ArgError(index, "may not extend prefix by more than 32 bits");
      int length = static_cast<int>(*extend) + start;
      if (length > bits) {
        return ArgError(index, "would extend prefix to " + std::to_string(length) + " bits, which is too long for an " +
                                   family + " address");
      }
      IpBytes mask = PrefixMask(length, bits);
      if (i == 1) {
        bool wrapped = false;
        current = andBytes(stepBytes(prefix->ip, false, &wrapped), mask);
        currentMask = mask;
      }
      IpBytes currentLast = orBytes(current, notBytes(currentMask));
      IpBytes last = orBytes(andBytes(currentLast, mask), notBytes(mask));
      bool rollover = false;
      IpBytes next = andBytes(stepBytes(last, true, &rollover), mask);
      IpBytes prefixMask = PrefixMask(start, bits);
      bool inside = andBytes(next, prefixMask) == prefix->ip;
      if (rollover || !inside) {
        return ArgError(index, "not enough remaining address space for a subnet with a prefix of " +
                                   std::to_string(length) + " bits after " + FormatIpNet(current, currentMask));
      }
      current = next;
      currentMask = mask;
      out.push_back(Value::StringValNormalized(FormatIpNet(current, currentMask)));
    }
    return Value::ListVal(std::move(out));
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

void AddNetworkFunctions(hcl::FunctionMap& functions) {
  functions["cidrhost"] = cidrHostFunction();
  functions["cidrnetmask"] = cidrNetmaskFunction();
  functions["cidrsubnet"] = cidrSubnetFunction();
  functions["cidrsubnets"] = cidrSubnetsFunction();
}

}  // namespace cw::hclfuncs
