// IP network functions on IPv4 and IPv6 prefixes.
#include <gtest/gtest.h>

#include <vector>

#include "hclfuncs/library.h"
#include "terraform_check.h"

namespace cw::hclfuncs::testing {
namespace {

// Checks the CIDR functions cidrhost, cidrnetmask, cidrsubnet and cidrsubnets on IPv4 and IPv6
// prefixes. Table cases go through CheckValues and CheckErrors. The remaining ones call
// EvalTerraform or the function map directly, where they count diagnostics or need an argument
// list too long to write as text. Expected details include exact numbers, including panic text for
// inputs that cannot be numbered.
TEST(TerraformNetwork, CidrhostCountsFromEitherEndOfThePrefix) {
  const ValueCase cases[] = {
      {R"(cidrhost("10.12.112.0/20", 16))", R"("10.12.112.16")"},
      {R"(cidrhost("10.12.112.0/20", 268))", R"("10.12.113.12")"},
      {R"(cidrhost("10.12.112.0/20", -1))", R"("10.12.127.255")"},
      {R"(cidrhost("10.12.112.0/20", -4096))", R"("10.12.112.0")"},
      {R"(cidrhost("10.0.0.5/24", 1))", R"("10.0.0.1")"},
      {R"(cidrhost("10.0.0.0/32", 0))", R"("10.0.0.0")"},
      {R"(cidrhost("fd00:fd12:3456:7890:00a2::/72", 34))", R"("fd00:fd12:3456:7890::22")"},
      {R"(cidrhost("::/0", -1))", R"("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")"},
      {R"(cidrhost("::/0", 340282366920938463463374607431768211455))", R"("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")"},
      {R"(cidrhost("2001:db8::/32", 65536))", R"("2001:db8::1:0")"},
      {R"(cidrhost("2001:db8:0:1::/64", 1))", R"("2001:db8:0:1::1")"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(cidrhost("10.12.112.0/20", 4096))", kCallError,
       R"(Call to function "cidrhost" failed: prefix of 20 does not accommodate a host numbered 4096.)"},
      {R"(cidrhost("10.12.112.0/20", -4097))", kCallError,
       R"(Call to function "cidrhost" failed: prefix of 20 does not accommodate a host numbered -1.)"},
      {R"(cidrhost("::/0", 340282366920938463463374607431768211456))", kCallError,
       R"(Call to function "cidrhost" failed: prefix of 0 does not accommodate a host numbered 340282366920938463463374607431768211456.)"},
      {R"(cidrhost("::/0", -340282366920938463463374607431768211457))", kCallError,
       R"(Call to function "cidrhost" failed: prefix of 0 does not accommodate a host numbered -1.)"},
      {R"(cidrhost("10.0.0.0/8", 1.5))", kCallError, R"(Call to function "cidrhost" failed: value must be a whole number.)"},
      {R"(cidrhost("x", 1.5))", kCallError, R"(Call to function "cidrhost" failed: value must be a whole number.)"},
      // An IPv4-mapped prefix is numbered as IPv4 but keeps its IPv6 bytes,
      // which crashes the reference.
      {R"(cidrhost("::ffff:10.0.0.0/104", 0))", kCallError,
       R"(Call to function "cidrhost" failed: panic in function implementation: runtime error: index out of range [-1])" "\n."},
      {R"(cidrhost("x", 1))", kCallError,
       R"(Call to function "cidrhost" failed: invalid CIDR expression: invalid CIDR address: x.)"},
  };
  CheckErrors(errors);
}

TEST(TerraformNetwork, PrefixesParseLikeTheReference) {
  // Each bad prefix is refused: a missing or out-of-range length, leading zeros, too few octets,
  // octets over 255, zones, doubled "::", too many groups, oversized groups and a short embedded
  // IPv4 tail.
  const char* bad[] = {
      "10.0.0.0",        "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x",  "10.01.0.0/16", "10.0.0/8",
      "256.0.0.0/8",     "::/129",      "fe80::1%eth0/64", "1:2:3:4:5:6:7:8::/64", "1::2::3/64", ":1::/64",
      "12345::/16",      "1:2:3:4:5:6:7:8:9/64", "::1.2.3/96",
  };
  for (const char* p : bad) {
    // Each prefix is spliced into a cidrnetmask call, and the detail must echo it unchanged.
    std::string expr = std::string("cidrnetmask(\"") + p + "\")";
    auto r = EvalTerraform(expr);
    ASSERT_EQ(r.diags.size(), 1u) << expr;
    EXPECT_EQ(r.diags[0].detail,
              std::string("Call to function \"cidrnetmask\" failed: invalid CIDR expression: invalid CIDR address: ") + p +
                  ".");
  }
  const ValueCase good[] = {
      {R"(cidrnetmask("172.16.0.0/12"))", R"("255.240.0.0")"},
      {R"(cidrnetmask("10.0.0.0/32"))", R"("255.255.255.255")"},
      {R"(cidrnetmask("0.0.0.0/0"))", R"("0.0.0.0")"},
      {R"(cidrnetmask("fd00::/64"))", R"("ffff:ffff:ffff:ffff::")"},
      {R"(cidrnetmask("::/0"))", R"("::")"},
      {R"(cidrnetmask("1:2:3:4:5:6:7::/112"))", R"("ffff:ffff:ffff:ffff:ffff:ffff:ffff:0")"},
      {R"(cidrnetmask("::1.2.3.4/128"))", R"("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")"},
      {R"(cidrsubnet("1:0:0:1:0:0:0:1/128", 0, 0))", R"("1:0:0:1::1/128")"},
      {R"(cidrsubnet("1:0:0:1:1:0:0:1/128", 0, 0))", R"("1::1:1:0:0:1/128")"},
      {R"(cidrsubnet("1:2:3:4:5:6:7:0/128", 0, 0))", R"("1:2:3:4:5:6:7:0/128")"},
      {R"(cidrsubnet("::ffff:10.1.2.0/120", 4, 1))", R"("10.1.2.16/28")"},
  };
  CheckValues(good);
}

TEST(TerraformNetwork, CidrsubnetSelectsOneSubnetWithTheReferenceQuirks) {
  const ValueCase cases[] = {
      {R"(cidrsubnet("172.16.0.0/12", 4, 2))", R"("172.18.0.0/16")"},
      {R"(cidrsubnet("10.1.2.0/24", 4, 15))", R"("10.1.2.240/28")"},
      {R"(cidrsubnet("fd00:fd12:3456:7890::/56", 16, 162))", R"("fd00:fd12:3456:7800:a200::/72")"},
      {R"(cidrsubnet("10.1.2.0/24", 0, 0))", R"("10.1.2.0/24")"},
      {R"(cidrsubnet("10.1.2.7/24", 8, 255))", R"("10.1.2.255/32")"},
      // Negative newbits shorten the prefix without masking the address again.
      {R"(cidrsubnet("10.1.2.0/24", -1, 0))", R"("10.1.2.0/23")"},
      {R"(cidrsubnet("10.1.2.0/24", -30, 0))", R"("<nil>")"},
      {R"(cidrsubnet("10.1.2.0/24", 9223372036854775807, 0))", R"("<nil>")"},
      // A negative netnum is combined in two's complement.
      {R"(cidrsubnet("10.1.2.0/24", 4, -1))", R"("0.0.0.16/28")"},
      {R"(cidrsubnet("::/0", 64, 18446744073709551615))", R"("ffff:ffff:ffff:ffff::/64")"},
      {R"(cidrsubnet("::/0", 128, 340282366920938463463374607431768211455))",
       R"("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128")"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(cidrsubnet("10.1.2.0/24", 9, 0))", kCallError,
       R"(Call to function "cidrsubnet" failed: insufficient address space to extend prefix of 24 by 9.)"},
      {R"(cidrsubnet("10.1.2.0/24", 4, 16))", kCallError,
       R"(Call to function "cidrsubnet" failed: prefix extension of 4 does not accommodate a subnet numbered 16.)"},
      {R"(cidrsubnet("10.1.2.0/24", 1.5, 0))", kCallError,
       R"(Call to function "cidrsubnet" failed: value must be a whole number, between -9223372036854775808 and 9223372036854775807.)"},
      {R"(cidrsubnet("10.1.2.0/24", 1e30, 0))", kCallError,
       R"(Call to function "cidrsubnet" failed: value must be a whole number, between -9223372036854775808 and 9223372036854775807.)"},
      {R"(cidrsubnet("10.1.2.0/24", 4, 0.5))", kCallError,
       R"(Call to function "cidrsubnet" failed: value must be a whole number.)"},
      {R"(cidrsubnet("x", 4, 1))", kCallError,
       R"(Call to function "cidrsubnet" failed: invalid CIDR expression: invalid CIDR address: x.)"},
      // Subnet numbers that cannot fit any address crash the reference; huge
      // shifts are refused before any big number is built.
      {R"(cidrsubnet("10.1.2.0/24", -40, 1))", kCallError,
       R"(Call to function "cidrsubnet" failed: panic in function implementation: runtime error: index out of range [-1])" "\n."},
      {R"(cidrsubnet("10.1.2.0/24", -9223372036854775808, 1))", kCallError,
       R"(Call to function "cidrsubnet" failed: panic in function implementation: runtime error: index out of range [-1])" "\n."},
  };
  CheckErrors(errors);
  // Three bad arguments give three diagnostics, so each argument is checked on its own.
  auto many = EvalTerraform(R"(cidrsubnet([], "x", "y"))");
  EXPECT_EQ(many.diags.size(), 3u);
}

TEST(TerraformNetwork, CidrsubnetsAllocatesConsecutiveAlignedSubnets) {
  const ValueCase cases[] = {
      {R"(cidrsubnets("10.1.0.0/16", 4, 4, 8, 4))", R"(["10.1.0.0/20", "10.1.16.0/20", "10.1.32.0/24", "10.1.48.0/20"])",
       R"(["list","string"])"},
      {R"(cidrsubnets("fd00:fd12:3456:7890::/56", 16, 16, 16, 32))",
       R"(["fd00:fd12:3456:7800::/72", "fd00:fd12:3456:7800:100::/72", "fd00:fd12:3456:7800:200::/72", "fd00:fd12:3456:7800:300::/88"])"},
      {R"(cidrsubnets("10.1.0.0/24", 2, 1))", R"(["10.1.0.0/26", "10.1.0.128/25"])"},
      {R"(cidrsubnets("10.1.0.0/24", 1, 1))", R"(["10.1.0.0/25", "10.1.0.128/25"])"},
      {R"(cidrsubnets("10.1.0.0/16"))", "[]", R"(["list","string"])"},
      {R"(cidrsubnets("10.1.2.3/30", 2, 2, 2, 2))", R"(["10.1.2.0/32", "10.1.2.1/32", "10.1.2.2/32", "10.1.2.3/32"])"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(cidrsubnets("x", 1))", kInvalidArgument,
       R"(Invalid value for "prefix" parameter: invalid CIDR expression: invalid CIDR address: x.)"},
      {R"(cidrsubnets("10.1.0.0/16", 0))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: must extend prefix by at least one bit.)"},
      {R"(cidrsubnets("10.1.0.0/16", 4, -1))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: must extend prefix by at least one bit.)"},
      {R"(cidrsubnets("10.1.0.0/16", 33))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: may not extend prefix by more than 32 bits.)"},
      {R"(cidrsubnets("10.1.0.0/16", 17))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: would extend prefix to 33 bits, which is too long for an IPv4 address.)"},
      {R"(cidrsubnets("fd00::/100", 29))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: would extend prefix to 129 bits, which is too long for an IPv6 address.)"},
      {R"(cidrsubnets("10.1.0.0/16", 1.5))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: value must be a whole number, between -9223372036854775808 and 9223372036854775807.)"},
      {R"(cidrsubnets("10.1.0.0/24", 1, 1, 1))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: not enough remaining address space for a subnet with a prefix of 25 bits after 10.1.0.128/25.)"},
      {R"(cidrsubnets("10.1.0.0/24", 2, 1, 2))", kInvalidArgument,
       R"(Invalid value for "newbits" parameter: not enough remaining address space for a subnet with a prefix of 26 bits after 10.1.0.128/25.)"},
  };
  CheckErrors(errors);
}

TEST(TerraformNetwork, CidrsubnetsRefusesAbsurdSubnetCounts) {
  // 2^17 subnets of a /0 would fit the address space; the call is refused
  // before any of them is built.
  hcl::FunctionMap functions = TerraformFunctions({});
  // One prefix plus 131071 newbits values makes 1 << 17 arguments; the message counts only the
  // subnets, against a limit of 65536.
  std::vector<hcl::Value> args = {hcl::Value::StringVal("::/0")};
  args.resize(size_t{1} << 17, hcl::Value::NumberIntVal(32));
  // Called through the function map directly, because an expression with this many arguments would
  // be impractical to parse.
  auto r = functions["cidrsubnets"].Call(args);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "too many subnets requested (131071); at most 65536 are allowed in one call");
}

}  // namespace
}  // namespace cw::hclfuncs::testing
