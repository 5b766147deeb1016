// Hashes against known vectors, bcrypt checked with the system's crypt, UUIDs and RSA decryption.
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "terraform_check.h"
#include "terraform_rsa_fixtures.h"

namespace cw::hclfuncs::testing {
namespace {

TEST(TerraformCrypto, HashesMatchKnownVectors) {
  // Results are expected unmarked unless a case says otherwise. An unknown argument gives an
  // unknown string, not an error.
  const ValueCase cases[] = {
      {R"(md5("hello world"))", R"("5eb63bbbe01eeed093cb22bb8f5acdc3")"},
      {R"(md5(""))", R"("d41d8cd98f00b204e9800998ecf8427e")"},
      {R"(sha1("hello world"))", R"("2aae6c35c94fcfb415dbe95f408b9ce91ee846ed")"},
      {R"(sha256("hello world"))", R"("b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9")"},
      {R"(sha256(""))", R"("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")"},
      {R"(sha512("hello world"))",
       R"("309ecc489c12d6eb4cc40f50c902f2b4d0ed77ee511a7c7a9bcd3ca86d4cd86f989dd35bc5ff499670da34255b45b0cfd830e81f605dcf7dc5542e93ae9cd76f")"},
      {R"(base64sha256("hello world"))", R"("uU0nuZNNPgilLlLX2n2r+sSE7+N6U4DukIj3rOLvzek=")"},
      {R"(base64sha512("hello world"))",
       R"("MJ7MSJwS1utMxA9QyQLytNDtd+5RGnx6m808qG1M2G+YndNbxf9JlnDaNCVbRbDP2DDoH2Bdz33FVC6TrpzXbw==")"},
      // Strings are NFC before hashing: NFD "e" + U+0301 hashes like "é".
      {R"(md5("e\u0301") == md5("é"))", "true"},
      {"md5(1)", R"("c4ca4238a0b923820dcc509a6f75849b")"},
      {"md5(secret)", R"("33e1b232a4e6fa0028a6670753749a17")", nullptr, true},
      {"sha1(unknown_string)", "(unknown string)"},
  };
  // Hashing a sensitive value must keep the result sensitive, and `md5(secret)` checks exactly
  // that.
  CheckValues(cases);
}

// Whether `hash` is the bcrypt hash of `password`, by the system's crypt.
bool bcryptMatches(const std::string& password, const std::string& hash) {
  // crypt_r needs its state zeroed before first use.
  crypt_data data;
  std::memset(&data, 0, sizeof data);
  // Passing the hash as the setting makes crypt_r reuse its algorithm, cost and salt. The same
  // password therefore reproduces the same string.
  const char* again = crypt_r(password.c_str(), hash.c_str(), &data);
  // crypt_r can return null, for example for a setting it cannot read, and that counts as no
  // match.
  return again != nullptr && hash == again;
}

TEST(TerraformCrypto, BcryptHashesVerifyWithTheSystemCrypt) {
  struct Case {
    const char* expr;
    std::string password;
    const char* prefix;
  };
  // With the cost omitted, 10 is used. A cost of 4 is kept, while 3 and -5 fall back to 10 without
  // an error. The prefix holds the cost as two digits, such as `$04$`.
  const Case cases[] = {
      {R"(bcrypt("hello world"))", "hello world", "$2a$10$"},
      {R"(bcrypt("x", 4))", "x", "$2a$04$"},
      {R"(bcrypt("x", 3))", "x", "$2a$10$"},
      {R"(bcrypt("x", -5))", "x", "$2a$10$"},
      {R"(bcrypt("", 4))", "", "$2a$04$"},
      {R"(bcrypt("héllo", 4))", "héllo", "$2a$04$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r = EvalTerraform(c.expr);
    ASSERT_TRUE(r.diags.empty());
    std::string hash(r.value.AsString());
    EXPECT_EQ(hash.size(), 60u);
    EXPECT_EQ(hash.rfind(c.prefix, 0), 0u) << hash;
    EXPECT_TRUE(bcryptMatches(c.password, hash)) << hash;
    // The altered password must fail, which shows that bcryptMatches does not accept every hash.
    EXPECT_FALSE(bcryptMatches(c.password + "!", hash)) << hash;
  }
  // Only the first 72 bytes of a password count.
  const std::string eighty = "01234567890123456789012345678901234567890123456789012345678901234567890123456789";
  auto longer = EvalTerraform("bcrypt(\"" + eighty + "\", 4)");
  ASSERT_TRUE(longer.diags.empty());
  EXPECT_TRUE(bcryptMatches(eighty.substr(0, 72), std::string(longer.value.AsString())));
  auto secret = EvalTerraform("bcrypt(secret, 4)");
  EXPECT_TRUE(secret.value.IsSensitive());
}

TEST(TerraformCrypto, BcryptRefusesBadCostsAndCostsThatWouldHang) {
  // Cost 32 falls outside the allowed range of 4 to 31. Cost 31 is inside that range but refused
  // because it is above 14. A fractional cost and a third argument are refused too.
  const ErrorCase cases[] = {
      {R"(bcrypt("x", 32))", kCallError,
       R"(Call to function "bcrypt" failed: error occured generating password crypto/bcrypt: cost 32 is outside allowed range (4,31).)"},
      {R"(bcrypt("x", 4.5))", kCallError,
       R"(Call to function "bcrypt" failed: value must be a whole number, between -9223372036854775808 and 9223372036854775807.)"},
      {R"(bcrypt("x", 4, 5))", kCallError, R"(Call to function "bcrypt" failed: bcrypt() takes no more than two arguments.)"},
      {R"(bcrypt("x", 31))", kCallError,
       R"(Call to function "bcrypt" failed: bcrypt cost 31 would take too long; at most 14 is allowed here.)"},
  };
  CheckErrors(cases);
}

TEST(TerraformCrypto, UuidIsRandomHexAndUuidv5IsNameBased) {
  auto a = EvalTerraform("uuid()");
  auto b = EvalTerraform("uuid()");
  // The pattern is the 8-4-4-4-12 grouping in lowercase hex. Two calls in a row must also give
  // different strings.
  const std::regex layout("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(std::string(a.value.AsString()), layout)) << a.value.AsString();
  EXPECT_NE(a.value.AsString(), b.value.AsString());

  // The `dns` shorthand and every spelling of the same namespace UUID below must give this one
  // result. Those spellings are upper case, braces, a `URN:uuid:` prefix written in either case,
  // and no dashes.
  const char* kDns = R"("a5008fae-b28c-5ba5-96cd-82b4c53552d6")";
  const ValueCase cases[] = {
      {R"(uuidv5("dns", "www.terraform.io"))", kDns},
      {R"(uuidv5("url", "https://www.terraform.io/"))", R"("9db6f67c-dd95-5ea0-aa5b-e70e5c5f7cf5")"},
      {R"(uuidv5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.terraform.io"))", kDns},
      {R"(uuidv5("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "www.terraform.io"))", kDns},
      {R"(uuidv5("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", "www.terraform.io"))", kDns},
      {R"(uuidv5("URN:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.terraform.io"))", kDns},
      {R"(uuidv5("6ba7b8109dad11d180b400c04fd430c8", "www.terraform.io"))", kDns},
  };
  CheckValues(cases);
  // The shorthand is case-sensitive, so `DNS` is read as a three-character UUID. The other rejects
  // are a wrong URN prefix, a non-hex digit and a separator that is not a dash.
  const ErrorCase errors[] = {
      {R"(uuidv5("DNS", "x"))", kCallError,
       R"(Call to function "uuidv5" failed: uuidv5() doesn't support namespace DNS (invalid UUID length: 3).)"},
      {R"(uuidv5("urn:uuix:6ba7b810-9dad-11d1-80b4-00c04fd430c8", "x"))", kCallError,
       R"(Call to function "uuidv5" failed: uuidv5() doesn't support namespace urn:uuix:6ba7b810-9dad-11d1-80b4-00c04fd430c8 (invalid urn prefix: "urn:uuix:").)"},
      {R"(uuidv5("6ba7b810-9dad-11d1-80b4-00c04fd430cg", "x"))", kCallError,
       R"(Call to function "uuidv5" failed: uuidv5() doesn't support namespace 6ba7b810-9dad-11d1-80b4-00c04fd430cg (invalid UUID format).)"},
      {R"(uuidv5("6ba7b810x9dad-11d1-80b4-00c04fd430c8", "x"))", kCallError,
       R"(Call to function "uuidv5" failed: uuidv5() doesn't support namespace 6ba7b810x9dad-11d1-80b4-00c04fd430c8 (invalid UUID format).)"},
  };
  CheckErrors(errors);
}

// An rsadecrypt call with the key given as a heredoc.
std::string rsadecryptCall(const std::string& ciphertext, const char* key) {
  // The key is placed directly before the `EOT` line, so its text must end in a newline for the
  // marker to stand on a line of its own.
  return "rsadecrypt(\"" + ciphertext + "\", <<EOT\n" + key + "EOT\n)";
}

TEST(TerraformCrypto, RsadecryptAcceptsPemAndOpenSshKeys) {
  // Each of the three key encodings must decrypt the same ciphertext to the same text.
  for (const char* key : {kRsaPkcs1Key, kRsaPkcs8Key, kRsaOpenSshKey}) {
    auto r = EvalTerraform(rsadecryptCall(kRsaCiphertext, key));
    // The detail is only read when a diagnostic exists, because the assertion stops first when
    // there is none.
    ASSERT_TRUE(r.diags.empty()) << r.diags[0].detail;
    EXPECT_EQ(r.value.AsString(), "Hello, world!");
  }
}

TEST(TerraformCrypto, RsadecryptNamesTheFaultyInput) {
  struct Case {
    std::string expr;
    const char* summary;
    const char* detail;
  };
  const std::string zeros(172, 'A');  // 128 zero bytes in base64
  // Faults in the inputs themselves (bad base64, no key found, truncated key data, a key that is
  // not RSA) are reported as invalid arguments. A well-formed key that fails to decrypt is
  // reported as a call error.
  const Case cases[] = {
      {rsadecryptCall("%%%", kRsaPkcs1Key), kInvalidArgument,
       R"(Invalid value for "ciphertext" parameter: failed to decode input "%%%": cipher text must be base64-encoded.)"},
      {R"(rsadecrypt("AAAA", "nope"))", kInvalidArgument,
       R"(Invalid value for "privatekey" parameter: invalid private key: ssh: no key found.)"},
      {rsadecryptCall(kRsaCiphertext, kTruncatedRsaKey), kInvalidArgument,
       R"(Invalid value for "privatekey" parameter: invalid ASN1 data in the given private key: data truncated.)"},
      {rsadecryptCall(kRsaCiphertext, kEcKey), kInvalidArgument,
       R"(Invalid value for "privatekey" parameter: invalid private key type %!t(*ecdsa.PrivateKey=&{...}).)"},
      {rsadecryptCall(zeros, kRsaPkcs1Key), kCallError,
       R"(Call to function "rsadecrypt" failed: failed to decrypt: crypto/rsa: decryption error.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    auto r = EvalTerraform(c.expr);
    // Exactly one diagnostic is required, so the summary and detail checks read only the first.
    ASSERT_EQ(r.diags.size(), 1u);
    EXPECT_EQ(r.diags[0].summary, c.summary);
    EXPECT_EQ(r.diags[0].detail, c.detail);
  }
}

}  // namespace
}  // namespace cw::hclfuncs::testing
