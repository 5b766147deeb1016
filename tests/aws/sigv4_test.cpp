// Request signing against signatures computed by an independent signer, and the strict base64 the KMS answers use.
#include "aws/sigv4.h"

#include <gtest/gtest.h>

#include "aws/crypto.h"

namespace cw::aws {
namespace {

using namespace std::chrono;

// The name is compared exactly, case included, and the first match wins. A missing header gives
// "", so an absent header and an empty one read alike.
std::string headerOf(const SignableRequest& r, const std::string& name) {
  for (const auto& [n, v] : r.Headers) {
    if (n == name) return v;
  }
  return "";
}

TEST(SignRequest, MatchesAnIndependentSigner) {
  struct Case {
    const char* name;
    SignableRequest request;
    std::string token;
    const char* region;
    const char* service;
    const char* authorization;
  };
  // Each case fixes the request, token, region and service, and gives the whole Authorization
  // value computed by another signer.
  const Case cases[] = {
      {"bare GET (the published vanilla vector)",
       {"GET", "example.amazonaws.com", "/", "", {}, ""},
       "",
       "us-east-1",
       "service",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;x-amz-date, "
       "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"form POST to a host with a port, with a session token",
       {"POST",
        "127.0.0.1:8080",
        "/",
        "",
        {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}},
        "Action=GetCallerIdentity&Version=2011-06-15"},
       "session-token/+=",
       "eu-west-1",
       "sts",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/eu-west-1/sts/aws4_request, "
       "SignedHeaders=content-type;host;x-amz-date;x-amz-security-token, "
       "Signature=b67e4fcc8640e88454e98c4fc93d37545da595d9a5ca2966845c261d7e8adb0d"},
      {"query sorted by name then value, header blanks folded, names lower-cased",
       {"GET",
        "example.amazonaws.com",
        "/",
        "b=2&a=1&a=0",
        {{"My-Header1", "  a   b   c  "}, {"x-amz-target", "X.Y"}},
        ""},
       "",
       "us-east-1",
       "service",
       "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
       "SignedHeaders=host;my-header1;x-amz-date;x-amz-target, "
       "Signature=538d42552d4f48933555f7d0d000bcb8f37e6d3348510bc0ffa2de8ae4744150"},
  };
  // The X-Amz-Date text and the scope's day in Credential= both come from this one instant, which
  // the call passes instead of using the clock.
  const auto when = sys_days{2015y / August / 30} + 12h + 36min;
  for (const Case& c : cases) {
    SignableRequest r = c.request;
    // The fourth field is "test", where Credentials appears to hold the source, as Creds.Source
    // does in the chain tests.
    Credentials creds{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", c.token, "test"};
    SignRequest(r, creds, c.region, c.service, when);
    EXPECT_EQ(headerOf(r, "Authorization"), c.authorization) << c.name;
    EXPECT_EQ(headerOf(r, "X-Amz-Date"), "20150830T123600Z") << c.name;
    // With an empty token the header must be absent or empty. With a token, its exact text is
    // added and signed, as the second case's SignedHeaders shows.
    EXPECT_EQ(headerOf(r, "X-Amz-Security-Token"), c.token) << c.name;
  }
}

// The first signing uses an earlier instant. The second must drop the first's date and signature
// instead of adding to them.
TEST(SignRequest, SigningAgainReplacesTheOldSignatureAndDate) {
  SignableRequest r{"GET", "example.amazonaws.com", "/", "", {}, ""};
  Credentials creds{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "", "test"};
  SignRequest(r, creds, "us-east-1", "service", sys_days{2015y / August / 29} + 1h);
  SignRequest(r, creds, "us-east-1", "service", sys_days{2015y / August / 30} + 12h + 36min);
  // A retry must not sign over its previous Authorization header.
  EXPECT_EQ(r.Headers.size(), 2u);
  // This is the same value as the first case of the previous test, so the second signing ignored
  // everything from the first.
  EXPECT_EQ(headerOf(r, "Authorization"),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;x-amz-date, "
            "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(Base64, EncodesWithPaddingAndDecodesStrictly) {
  const std::pair<std::string, std::string> roundTrips[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
  for (const auto& [bytes, text] : roundTrips) {
    EXPECT_EQ(Base64Encode(bytes), text);
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
  // Each string must be refused: short or excess padding, a trailing newline, padding before data,
  // or a character outside the alphabet.
  for (const char* bad : {"Zg=", "Z===", "Zm9v\n", "Zm9v====", "Zm=v", "Zm9*"}) {
    EXPECT_EQ(Base64Decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace cw::aws
