// Decrypting every value of a document tree in place and computing the MAC of its plaintext.
#pragma once

#include <string>
#include <utility>

#include "sops/metadata.h"
#include "sops/tree.h"
#include "support/error.h"

namespace cw::sops {

// Decrypts the values that the metadata's rules say are encrypted, each
// with its path ("a:b:c:") as additional data, and returns the MAC of the
// plaintext (upper-case hexadecimal SHA-512 over the values in document
// order; comments never count). A comment that does not decrypt is kept
// as written, as older writers left comments in clear.
std::pair<std::string, Error> DecryptTree(Node& data, const Metadata& md, const std::string& key);

// Decrypts the stored MAC and compares it with `computed`.
Error VerifyMac(const Metadata& md, const std::string& key, const std::string& computed);

}  // namespace cw::sops
