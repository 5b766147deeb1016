// Recovering the data key from the metadata's key groups: one master key per group at a time, parts recombined when split.
#pragma once

#include <string>
#include <utility>

#include "sops/decrypt.h"
#include "sops/metadata.h"

namespace cw::sops {

// The data key. Each group yields the first master key that decrypts (age
// and PGP keys tried first); with one group its part is the key, with
// several the parts are recombined once shamir_threshold of them (all
// groups when no threshold is written) are in. Otherwise a GetDataKeyError.
std::pair<std::string, Error> GetDataKey(const Metadata& md, const DecryptOptions& options);

}  // namespace cw::sops
