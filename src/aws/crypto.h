// The digests and encodings request signing and the services need: SHA-256, HMAC-SHA-256, hex and base64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::aws {

// The SHA-256 digest of `data` (32 raw bytes).
std::string Sha256(std::string_view data);
// HMAC-SHA-256 of `data` under `key` (32 raw bytes).
std::string HmacSha256(std::string_view key, std::string_view data);
// Lower-case hexadecimal form of raw bytes.
std::string HexEncode(std::string_view bytes);
// Standard base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Strict standard base64 (padding required, no white space); nullopt on any
// other input.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace cw::aws
