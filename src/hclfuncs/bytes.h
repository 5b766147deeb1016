// Byte helpers shared by the hash, encoding and file functions: digests, and base64 decoding as the functions accept it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/base64.h"
#include "support/hex.h"

namespace cw::hclfuncs {

enum class DigestAlgorithm { Md5, Sha1, Sha256, Sha512 };

// The raw digest of `data`.
std::string Digest(DigestAlgorithm algorithm, std::string_view data);

// Standard base64 with padding required; "\r" and "\n" are skipped wherever
// they appear, any other character outside the alphabet is an error. nullopt
// when `text` is not such. `error_offset` receives the byte offset the
// reference's messages name: the offending character, the start of an
// incomplete final group, or the input length when padding is cut short.
std::optional<std::string> Base64Decode(std::string_view text, size_t* error_offset = nullptr);

}  // namespace cw::hclfuncs
