// The digests request signing needs (SHA-256, HMAC-SHA-256) and the strict base64 of the service answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/base64.h"
#include "support/hex.h"

namespace cw::aws {

// The SHA-256 digest of `data` (32 raw bytes).
std::string Sha256(std::string_view data);
// HMAC-SHA-256 of `data` under `key` (32 raw bytes).
std::string HmacSha256(std::string_view key, std::string_view data);
// Standard base64 with padding required and no white space; unused trailing
// bits are ignored. nullopt on any other input.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace cw::aws
