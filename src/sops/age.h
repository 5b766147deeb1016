// The age encryption format: identities, the header with its X25519 and scrypt stanzas, the armored form and the payload.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace cw::sops {

// What can unwrap a file key: X25519 secret scalars and passphrases.
struct AgeIdentities {
  std::vector<std::string> x25519;  // 32-byte scalars
  std::vector<std::string> passphrases;
};

// Reads identity lines ("AGE-SECRET-KEY-1…"); blank lines and lines
// starting with '#' are skipped. A malformed line is an error that names
// its line number, never its text.
std::pair<std::vector<std::string>, Error> ParseAgeIdentities(std::string_view text);

// The recipient ("age1…") of a 32-byte secret scalar.
std::string AgeRecipient(std::string_view scalar);

// Decrypts an age file, armored or binary. Tries every identity on every
// stanza; an scrypt stanza must be the file's only one, and its work
// factor is capped so a hostile file cannot exhaust memory.
std::pair<std::string, Error> AgeDecrypt(std::string_view file, const AgeIdentities& ids);

// Bech32 (checksum constant 1, no length limit): the human-readable part
// in lower case and the data bytes; empty on a bad checksum or encoding.
std::pair<std::string, std::string> Bech32Decode(std::string_view text);
std::string Bech32Encode(std::string_view hrp, std::string_view data);

}  // namespace cw::sops
