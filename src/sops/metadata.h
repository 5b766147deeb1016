// The sops metadata of a file: the MAC, the encryption rules, and the key groups with their master keys.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sops/tree.h"
#include "support/error.h"

namespace cw::sops {

// One master key of a key group: its type ("age", "pgp", "kms",
// "gcp_kms", "azure_kv", "hc_vault") and its fields as written.
struct MasterKey {
  std::string type;
  std::map<std::string, std::string> fields;   // recipient, enc, fp, arn, role, aws_profile, ...
  std::map<std::string, std::string> context;  // a KMS key's encryption context

  // The field that names the key in messages (recipient, fingerprint, ARN, ...).
  std::string Identifier() const;
};

using KeyGroup = std::vector<MasterKey>;

struct Metadata {
  std::string lastModified;
  std::string mac;  // the encrypted MAC
  std::string unencryptedSuffix;
  std::string encryptedSuffix;
  std::string unencryptedRegex;
  std::string encryptedRegex;
  bool macOnlyEncrypted = false;
  int shamirThreshold = 0;
  std::string version;
  std::vector<KeyGroup> keyGroups;
};

// Reads the metadata entry of a file. Without key groups, the top-level
// key lists form one group. A missing entry, MAC or last-modified time is
// an error.
std::pair<Metadata, Error> ReadMetadata(const Node& sops);

// Rebuilds the metadata tree of the line formats (dotenv, ini) from their
// flat keys: "age__list_0__map_enc" is the "enc" of the first "age" entry.
Node UnflattenMetadata(const std::vector<std::pair<std::string, std::string>>& flat);

// The additional data of the MAC: the last-modified time in its canonical
// RFC 3339 form (fractional seconds dropped, a zero offset written "Z").
std::string CanonicalLastModified(const std::string& text);

}  // namespace cw::sops
