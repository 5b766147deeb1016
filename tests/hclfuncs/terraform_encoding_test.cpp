// base64, gzip, URL and text-encoding functions.
#include <gtest/gtest.h>

#include "terraform_check.h"

namespace cw::hclfuncs::testing {
namespace {

// Drives the base64, gzip, URL and named-text-encoding functions through the CheckValues and
// CheckErrors helpers. Each table pairs an expression either with the rendered value it must give
// or with the diagnostic summary and detail it must raise. Within each test the value table runs
// before the error table.
TEST(TerraformEncoding, Base64RoundTripsAndRejectsMalformedInput) {
  const ValueCase cases[] = {
      {R"(base64encode("Hello World"))", R"("SGVsbG8gV29ybGQ=")"},
      {R"(base64encode(""))", R"("")"},
      {R"(base64decode("SGVsbG8gV29ybGQ="))", R"("Hello World")"},
      {R"(base64decode("SGVs\nbG8gV29y\r\nbGQ="))", R"("Hello World")"},
      // Decoded text is normalised: NFD "e" + combining acute comes back as one "é".
      {R"(base64encode(base64decode("ZcyB")))", R"("w6k=")"},
      {R"(base64decode(""))", R"("")"},
      {"base64encode(secret)", R"("czNjcmV0")", nullptr, true},
  };
  CheckValues(cases);
  // base64decode accepts line breaks, as shown above, but refuses an unpadded 15-symbol input, an
  // embedded space, the "_" symbol, and input that decodes to bytes that are not valid UTF-8.
  const ErrorCase errors[] = {
      {R"(base64decode("SGVsbG8gV29ybGQ"))", kCallError,
       R"(Call to function "base64decode" failed: failed to decode base64 data 'SGVsbG8gV29ybGQ'.)"},
      {R"(base64decode("SGVs bG8="))", kCallError,
       R"(Call to function "base64decode" failed: failed to decode base64 data 'SGVs bG8='.)"},
      {R"(base64decode("SGVsbG8_"))", kCallError,
       R"(Call to function "base64decode" failed: failed to decode base64 data 'SGVsbG8_'.)"},
      {R"(base64decode("/w=="))", kCallError,
       R"(Call to function "base64decode" failed: the result of decoding the provided string is not valid UTF-8.)"},
  };
  CheckErrors(errors);
}

// The gzip expectations fix every output byte, header included, so a change in compression
// settings or stream framing breaks these cases even if the output still decompresses.
TEST(TerraformEncoding, GzipMatchesTheReferenceLayoutAndUrlEncodeEscapesQueries) {
  // urlencode keeps letters, digits and "-_.~", turns a space into "+", and escapes every other
  // byte as uppercase %XX of its UTF-8 form, so "é" becomes "%C3%A9".
  const ValueCase cases[] = {
      {R"(base64gzip("test"))", R"("H4sIAAAAAAAA/ypJLS4BAAAA//8BAAD//wx+f9gEAAAA")"},
      {R"(base64gzip(""))", R"("H4sIAAAAAAAA/wAAAP//AQAA//8AAAAAAAAAAA==")"},
      {R"(urlencode("Hello World!"))", R"("Hello+World%21")"},
      {R"(urlencode("foo=bar&baz/é"))", R"("foo%3Dbar%26baz%2F%C3%A9")"},
      {R"(urlencode("a-b_c.d~e"))", R"("a-b_c.d~e")"},
  };
  CheckValues(cases);
}

// textdecodebase64 is more lenient than base64decode: it skips a newline and accepts the short
// final group "SGV=", which yields "He".
TEST(TerraformEncoding, TextEncodingsByIanaNameOrAlias) {
  // Encodings are looked up by IANA name or alias, so "latin1" and "iso-8859-1" pick the same
  // table and give the same bytes for "é", while "csUTF8" is an accepted alias of UTF-8.
  const ValueCase cases[] = {
      {R"(textencodebase64("Hello World", "UTF-16LE"))", R"("SABlAGwAbABvACAAVwBvAHIAbABkAA==")"},
      {R"(textencodebase64("x", "UTF-16"))", R"("/v8AeA==")"},
      {R"(textencodebase64("é", "csUTF8"))", R"("w6k=")"},
      {R"(textencodebase64("é", "latin1"))", R"("6Q==")"},
      {R"(textencodebase64("é", "iso-8859-1"))", R"("6Q==")"},
      {R"(textencodebase64("€", "windows-1252"))", R"("gA==")"},
      {R"(textencodebase64("あ", "Shift_JIS"))", R"("gqA=")"},
      // A stateful encoding must end back in its initial state.
      {R"(textencodebase64("あ", "ISO-2022-JP"))", R"("GyRCJCIbKEI=")"},
      {R"(textdecodebase64("SABlAGwAbABvACAAVwBvAHIAbABkAA==", "UTF-16LE"))", R"("Hello World")"},
      {R"(textdecodebase64("/v8AeA==", "UTF-16"))", R"("x")"},
      {R"(textdecodebase64("//54AA==", "UTF-16"))", R"("x")"},
      {R"(textdecodebase64("AHg=", "UTF-16"))", R"("x")"},
      {R"(textdecodebase64("/w==", "windows-1252"))", R"("ÿ")"},
      {R"(textdecodebase64("gqA=", "shift_jis"))", R"("あ")"},
      {R"(textdecodebase64("GyRCJCIbKEI=", "csISO2022JP"))", R"("あ")"},
      {R"(textdecodebase64("SGVs\nbG8=", "UTF-8"))", R"("Hello")"},
      {R"(textdecodebase64("SGV=", "UTF-8"))", R"("He")"},
  };
  CheckValues(cases);
  // Each error names the parameter at fault. Names outside the list, such as "utf8", "UTF-32" or
  // "UTF-7", fail on "encoding". Unrepresentable characters fail on "string". Undecodable bytes or
  // bad base64 fail on "source". The offset is where the fault is found. "SGVsbG8" has 7 symbols,
  // so its last group, starting at 4, is short. "SG=x" has data after the padding at 2.
  // "SGVsbA==x" has a symbol after the complete group that ends at 8.
  const ErrorCase errors[] = {
      {R"(textencodebase64("x", "utf8"))", kInvalidArgument,
       R"(Invalid value for "encoding" parameter: "utf8" is not a supported IANA encoding name or alias in this Terraform version.)"},
      {R"(textencodebase64("x", "UTF-32"))", kInvalidArgument,
       R"(Invalid value for "encoding" parameter: "UTF-32" is not a supported IANA encoding name or alias in this Terraform version.)"},
      {R"(textencodebase64("é", "US-ASCII"))", kInvalidArgument,
       R"(Invalid value for "string" parameter: the given string contains characters that cannot be represented in US-ASCII.)"},
      {R"(textencodebase64("€", "latin1"))", kInvalidArgument,
       R"(Invalid value for "string" parameter: the given string contains characters that cannot be represented in ISO_8859-1:1987.)"},
      {R"(textdecodebase64("/w==", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given string contains symbols that are not defined for UTF-8.)"},
      {R"(textdecodebase64("gA==", "US-ASCII"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given string contains symbols that are not defined for US-ASCII.)"},
      {R"(textdecodebase64("77+9", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given string contains symbols that are not defined for UTF-8.)"},
      {R"(textdecodebase64("SGVsbG8", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given value is has an invalid base64 symbol at offset 4.)"},
      {R"(textdecodebase64("SGVs*G8=", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given value is has an invalid base64 symbol at offset 4.)"},
      {R"(textdecodebase64("SG=x", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given value is has an invalid base64 symbol at offset 2.)"},
      {R"(textdecodebase64("SG=", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given value is has an invalid base64 symbol at offset 3.)"},
      {R"(textdecodebase64("SGVsbA==x", "UTF-8"))", kInvalidArgument,
       R"(Invalid value for "source" parameter: the given value is has an invalid base64 symbol at offset 8.)"},
      {R"(textdecodebase64("", "UTF-7"))", kInvalidArgument,
       R"(Invalid value for "encoding" parameter: "UTF-7" is not a supported IANA encoding name or alias in this Terraform version.)"},
  };
  CheckErrors(errors);
}

}  // namespace
}  // namespace cw::hclfuncs::testing
