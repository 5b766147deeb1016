// Hash, bcrypt, UUID and RSA functions.
#include <crypt.h>
#include <openssl/rand.h>

#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "hclfuncs/bytes.h"
#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"
#include "hclfuncs/rsa_decrypt.h"
#include "support/hex.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// Wraps a plain string-to-string function as a one-parameter function. The pointer is captured by
// value, so each registered function keeps its own compute step.
hcl::Function stringFunction(const char* description, std::string (*compute)(std::string_view)) {
  hcl::FunctionSpec spec;
  spec.description = description;
  spec.params = {Param("str", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [compute](const FunctionArgs& args) -> FunctionResult {
    return Value::StringValNormalized(compute(args[0].AsString()));
  };
  return hcl::Function(std::move(spec));
}

// The template parameter turns each algorithm into a distinct plain function, whose address fits
// stringFunction's pointer type.
template <DigestAlgorithm A>
std::string hexDigest(std::string_view s) {
  // Digest yields raw bytes and HexEncode renders them two characters per byte, so MD5's 16 bytes
  // become 32 characters.
  return HexEncode(Digest(A, s));
}
template <DigestAlgorithm A>
std::string base64Digest(std::string_view s) {
  return Base64Encode(Digest(A, s));
}

// Every cost step doubles the work: cost 10 takes about 80 ms, 14 about a
// second, 31 would take days. Costs above this are refused so that one call
// cannot stall an evaluation that runs on every edit.
constexpr int64_t kMaxBcryptCost = 14;

hcl::Function bcryptFunction() {
  hcl::FunctionSpec spec;
  spec.description = "A bcrypt hash of the string with a random salt.";
  spec.params = {Param("str", Type::String())};
  // Cost is a variadic parameter, so the number of arguments is checked inside the implementation.
  spec.var_param = Param("cost", Type::Number());
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    int64_t cost = 10;
    if (args.size() > 1) {
      // The cost is validated as a whole number before the argument count is checked, so a
      // fractional cost is reported even when too many arguments are given.
      auto c = WholeInt64(args[1]);
      if (!c) return CallError(std::string(kWholeNumberMessage));
      cost = *c;
    }
    if (args.size() > 2) return CallError("bcrypt() takes no more than two arguments");
    // Any cost below 4, including zero and negatives, falls back to the default of 10 instead of
    // being refused.
    if (cost < 4) cost = 10;
    // 31 is the bcrypt algorithm's own ceiling; the message keeps the reference's wording.
    if (cost > 31) {
      return CallError("error occured generating password crypto/bcrypt: cost " + std::to_string(cost) +
                       " is outside allowed range (4,31)");
    }
    if (cost > kMaxBcryptCost) {
      return CallError("bcrypt cost " + std::to_string(cost) + " would take too long; at most " +
                       std::to_string(kMaxBcryptCost) + " is allowed here");
    }
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The "$2a$" prefix selects bcrypt. Passing no random bytes leaves the library to gather its
    // own entropy for the salt.
    if (crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, salt, sizeof salt) == nullptr) {
      return CallError("error occured generating password: no random salt available");
    }
    // The algorithm reads at most 72 bytes of the password, as the reference's does.
    std::string password(args[0].AsString());
    crypt_data data;
    // crypt_r needs its work area zeroed before first use.
    std::memset(&data, 0, sizeof data);
    const char* hash = crypt_r(password.c_str(), salt, &data);
    // A null result, or one that begins with '*', is the library's failure signal, not a hash.
    if (hash == nullptr || hash[0] == '*') return CallError("error occured generating password");
    return Value::StringValNormalized(hash);
  };
  return hcl::Function(std::move(spec));
}

std::string formatUuid(const std::array<unsigned char, 16>& b) {
  std::string hex = HexEncode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  // Cuts the 32 hex characters at 8, 12, 16 and 20 to form the 8-4-4-4-12 groups.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

hcl::Function uuidFunction() {
  hcl::FunctionSpec spec;
  spec.description = "A random identifier in the 8-4-4-4-12 hexadecimal layout.";
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs&) -> FunctionResult {
    std::array<unsigned char, 16> b{};
    // The call fails if OpenSSL cannot supply random bytes; otherwise the 16 bytes are formatted
    // as drawn.
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) return CallError("no random bytes available");
    return Value::StringValNormalized(formatUuid(b));
  };
  return hcl::Function(std::move(spec));
}

// Parses a namespace identifier in any of the layouts the reference accepts:
// canonical, in braces, as a URN, or 32 bare hex digits. On failure the
// message names the problem as the reference does.
std::optional<std::array<unsigned char, 16>> parseUuid(std::string_view s, std::string& error) {
  std::array<unsigned char, 16> out{};
  // Combines two hex digits into a byte, so 'a','f' gives 175. The result is -1 if either
  // character is not a hex digit.
  auto pair = [](char a, char b) { int h = HexDigitValue(a), l = HexDigitValue(b); return (h < 0 || l < 0) ? -1 : h * 16 + l; };
  // The length alone picks the layout: 36 is canonical, 45 has a "urn:uuid:" prefix, 38 is in
  // braces, and 32 is bare hex.
  switch (s.size()) {
    case 36:
      break;
    case 36 + 9: {
      std::string prefix(s.substr(0, 9));
      // The prefix comparison is case-insensitive, so "URN:UUID:" passes.
      for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (prefix != "urn:uuid:") {
        // The message quotes the prefix as the input had it, not the lowered copy.
        error = "invalid urn prefix: " + GoQuote(s.substr(0, 9));
        return std::nullopt;
      }
      s.remove_prefix(9);
      break;
    }
    case 36 + 2:
      // Only the first brace is dropped; the closing one is never looked at.
      s.remove_prefix(1);
      break;
    case 32:
      // The bare form is 16 consecutive digit pairs. It is returned directly, without the dash
      // check below.
      for (size_t i = 0; i < 16; ++i) {
        int v = pair(s[i * 2], s[i * 2 + 1]);
        if (v < 0) {
          error = "invalid UUID format";
          return std::nullopt;
        }
        out[i] = static_cast<unsigned char>(v);
      }
      return out;
    default:
      error = "invalid UUID length: " + std::to_string(s.size());
      return std::nullopt;
  }
  // After any prefix removal, s starts at canonical text, whose dashes sit at 8, 13, 18 and 23.
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') {
    error = "invalid UUID format";
    return std::nullopt;
  }
  // Start of each byte's digit pair with the dashes skipped. The first four bytes occupy 0 to 7,
  // so the dash at 8 moves the fifth byte to 9.
  static constexpr int kOffsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  for (size_t i = 0; i < 16; ++i) {
    int v = pair(s[kOffsets[i]], s[kOffsets[i] + 1]);
    if (v < 0) {
      error = "invalid UUID format";
      return std::nullopt;
    }
    out[i] = static_cast<unsigned char>(v);
  }
  return out;
}

hcl::Function uuidv5Function() {
  hcl::FunctionSpec spec;
  spec.description = "The name-based (SHA-1) identifier of a name within a namespace.";
  spec.params = {Param("namespace", Type::String()), Param("name", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    std::string_view ns = args[0].AsString();
    std::string_view nsText = ns;
    // The four keywords stand for fixed namespace identifiers; any other text is parsed as a
    // namespace identifier itself.
    if (ns == "dns") nsText = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    else if (ns == "url") nsText = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";
    else if (ns == "oid") nsText = "6ba7b812-9dad-11d1-80b4-00c04fd430c8";
    else if (ns == "x500") nsText = "6ba7b814-9dad-11d1-80b4-00c04fd430c8";
    std::string error;
    auto space = parseUuid(nsText, error);
    // The message names the namespace as given, not the substituted text.
    if (!space) return CallError("uuidv5() doesn't support namespace " + std::string(ns) + " (" + error + ")");
    // The hash input is the 16 namespace bytes followed by the bytes of the name.
    std::string input(reinterpret_cast<const char*>(space->data()), space->size());
    input.append(args[1].AsString());
    std::string digest = Digest(DigestAlgorithm::Sha1, input);
    std::array<unsigned char, 16> b{};
    // SHA-1 gives 20 bytes, and only the first 16 form the identifier.
    std::memcpy(b.data(), digest.data(), 16);
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x50);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    return Value::StringValNormalized(formatUuid(b));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function rsadecryptFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Decrypts base64 RSA PKCS#1 v1.5 ciphertext with a PEM or OpenSSH private key.";
  spec.params = {Param("ciphertext", Type::String()), Param("privatekey", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    RsaDecryptOutcome r = RsaDecrypt(args[0].AsString(), args[1].AsString());
    // Each failure is reported against the argument it concerns: ciphertext problems on the first,
    // key problems on the second, and decryption itself as a call error.
    switch (r.failure) {
      case RsaDecryptOutcome::Failure::None: return Value::StringVal(r.plaintext);
      case RsaDecryptOutcome::Failure::Ciphertext: return ArgError(0, r.message);
      case RsaDecryptOutcome::Failure::Key: return ArgError(1, r.message);
      case RsaDecryptOutcome::Failure::Decrypt: return CallError(r.message);
    }
    // Reached only for a failure value outside the four enumerators.
    return CallError(r.message);
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

// Assigning into the map replaces any function already registered under the same name.
void AddCryptoFunctions(hcl::FunctionMap& functions) {
  functions["md5"] = stringFunction("Lowercase hex MD5 of the string's bytes.", hexDigest<DigestAlgorithm::Md5>);
  functions["sha1"] = stringFunction("Lowercase hex SHA-1 of the string's bytes.", hexDigest<DigestAlgorithm::Sha1>);
  functions["sha256"] =
      stringFunction("Lowercase hex SHA-256 of the string's bytes.", hexDigest<DigestAlgorithm::Sha256>);
  functions["sha512"] =
      stringFunction("Lowercase hex SHA-512 of the string's bytes.", hexDigest<DigestAlgorithm::Sha512>);
  functions["base64sha256"] =
      stringFunction("Base64 of the raw SHA-256 of the string's bytes.", base64Digest<DigestAlgorithm::Sha256>);
  functions["base64sha512"] =
      stringFunction("Base64 of the raw SHA-512 of the string's bytes.", base64Digest<DigestAlgorithm::Sha512>);
  functions["bcrypt"] = bcryptFunction();
  functions["uuid"] = uuidFunction();
  functions["uuidv5"] = uuidv5Function();
  functions["rsadecrypt"] = rsadecryptFunction();
}

}  // namespace cw::hclfuncs
