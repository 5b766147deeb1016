// The encrypted form of one value, ENC[AES256_GCM,data:…,iv:…,tag:…,type:…], and its decryption with the data key.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "sops/tree.h"
#include "support/error.h"

namespace cw::sops {

struct DecryptedValue {
  std::string text;  // the plaintext; for Int, Float and Bool its canonical text
  ScalarType type = ScalarType::String;
  bool comment = false;
};

// True when `text` has the shape of an encrypted value.
bool LooksEncrypted(std::string_view text);

// Decrypts one value with the 32-byte data key and the additional data
// (the value's path). An empty text decrypts to an empty string, as empty
// values are stored unencrypted. Errors never contain plaintext.
std::pair<DecryptedValue, Error> DecryptValue(std::string_view encrypted, std::string_view key,
                                              std::string_view additionalData);

// The bytes a value contributes to the MAC: its text, with booleans as
// "True"/"False" and floats in shortest fixed notation.
std::string MacBytes(const std::string& text, ScalarType type);

}  // namespace cw::sops
