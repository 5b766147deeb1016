// Parsing and opening one encrypted value; the nonce is 32 bytes and the tag 16, as every writer of the format uses.
#include "sops/value_cipher.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "sops/crypto.h"

namespace cw::sops {

namespace {

// Every encrypted value begins with exactly this text, so values for any other cipher name fail to
// parse.
constexpr std::string_view kPrefix = "ENC[AES256_GCM,data:";

// Views into the text given to split, valid only while that text lives.
struct Parts {
  std::string_view data, iv, tag, type;
};

// ENC[AES256_GCM,data:D,iv:I,tag:T,type:Y] with the fields in this order.
std::optional<Parts> split(std::string_view text) {
  // After this check, rest is everything between the prefix and the closing ']'.
  if (text.substr(0, kPrefix.size()) != kPrefix || text.empty() || text.back() != ']') return std::nullopt;
  std::string_view rest = text.substr(kPrefix.size(), text.size() - kPrefix.size() - 1);
  Parts p;
  // Puts what precedes the first `marker` into `out` and drops both from rest. It fails when the
  // marker is absent or the field before it is empty. Example: "D,iv:I,tag:T,type:str" yields data
  // "D", iv "I", tag "T" and leaves "str".
  auto take = [&rest](std::string_view marker, std::string_view& out) {
    size_t at = rest.find(marker);
    if (at == std::string_view::npos) return false;
    out = rest.substr(0, at);
    rest.remove_prefix(at + marker.size());
    return !out.empty();
  };
  if (!take(",iv:", p.data) || !take(",tag:", p.iv) || !take(",type:", p.tag)) return std::nullopt;
  // Everything after ",type:" is the type, commas included.
  p.type = rest;
  if (p.type.empty()) return std::nullopt;
  return p;
}

// Accepts one optional '+' and then what from_chars reads as an int64, covering the whole text. It
// returns the canonical decimal form, for example "+007" becomes "7". An empty text or a lone "+"
// is rejected.
std::optional<std::string> parseInt(const std::string& s) {
  int64_t v = 0;
  const char* end = s.data() + s.size();
  const char* start = s.data();
  if (start != end && *start == '+') ++start;
  auto [ptr, ec] = std::from_chars(start, end, v);
  if (ec != std::errc() || ptr != end || start == end) return std::nullopt;
  return std::to_string(v);
}

std::optional<std::string> parseBool(const std::string& s) {
  // Each accepted spelling maps to the canonical "true" or "false".
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return "true";
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return "false";
  return std::nullopt;
}

}  // namespace

bool LooksEncrypted(std::string_view text) { return split(text).has_value(); }

std::string MacBytes(const std::string& text, ScalarType type) {
  switch (type) {
    case ScalarType::Bool:
      // Any text other than exactly "true" counts as "False".
      return text == "true" ? "True" : "False";
    case ScalarType::Float: {
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      // Text that does not parse, or that is infinite or NaN, is hashed as written.
      if (end == text.c_str() || !std::isfinite(v)) return text;
      char buf[400];
      // Without a precision, to_chars gives the shortest fixed text that round-trips, for example
      // "1e3" becomes "1000" and "2.50" becomes "2.5".
      auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
      if (ec != std::errc()) return text;
      return std::string(buf, ptr);
    }
    case ScalarType::Null:
      return "";
    default:
      return text;
  }
}

std::pair<DecryptedValue, Error> DecryptValue(std::string_view encrypted, std::string_view key,
                                              std::string_view additionalData) {
  // The empty check comes before split, so "" never yields an error.
  if (encrypted.empty()) return {DecryptedValue{}, {}};
  auto parts = split(encrypted);
  if (!parts) return {{}, Error::New("Input string does not match sops' data format")};
  auto data = crypto::Base64Decode(parts->data);
  auto iv = crypto::Base64Decode(parts->iv);
  auto tag = crypto::Base64Decode(parts->tag);
  if (!data || !iv || !tag) return {{}, Error::New("Error base64-decoding an encrypted value")};
  auto plain = crypto::AesGcmOpen(key, *iv, *data, *tag, additionalData);
  if (!plain) return {{}, Error::New("Could not decrypt with AES_GCM: cipher: message authentication failed")};
  DecryptedValue out;
  std::string_view type = parts->type;
  // The plaintext of str, bytes and comment is kept as is. For int, float and bool it is checked,
  // and the decrypted buffer is wiped whenever a canonical copy replaces it or the check fails.
  if (type == "str" || type == "bytes") {
    out.text = std::move(*plain);
    out.type = type == "str" ? ScalarType::String : ScalarType::Bytes;
  } else if (type == "comment") {
    out.text = std::move(*plain);
    out.comment = true;
  } else if (type == "int") {
    auto v = parseInt(*plain);
    crypto::Wipe(*plain);
    if (!v) return {{}, Error::New("Could not decrypt value: the plaintext of an int value is not an integer")};
    out = {std::move(*v), ScalarType::Int, false};
  } else if (type == "float") {
    char* end = nullptr;
    // strtod must consume the whole plaintext. The float keeps its text as written, and only
    // MacBytes normalises it.
    std::strtod(plain->c_str(), &end);
    if (plain->empty() || end != plain->c_str() + plain->size()) {
      crypto::Wipe(*plain);
      return {{}, Error::New("Could not decrypt value: the plaintext of a float value is not a number")};
    }
    out = {std::move(*plain), ScalarType::Float, false};
  } else if (type == "bool") {
    auto v = parseBool(*plain);
    crypto::Wipe(*plain);
    if (!v) return {{}, Error::New("Could not decrypt value: the plaintext of a bool value is not a boolean")};
    out = {std::move(*v), ScalarType::Bool, false};
  } else {
    crypto::Wipe(*plain);
    // The error carries only the type name, never plaintext.
    return {{}, Error::New("Unknown datatype: " + std::string(type))};
  }
  return {std::move(out), {}};
}

}  // namespace cw::sops
