// Decrypting one master key's copy of the data key, per key type.
#pragma once

#include <string>
#include <utility>

#include "sops/age.h"
#include "sops/decrypt.h"
#include "sops/metadata.h"

namespace cw::sops {

// The age identities of the user: SOPS_AGE_KEY (identity lines),
// SOPS_AGE_KEY_FILE, then the default key file
// ($XDG_CONFIG_HOME/sops/age/keys.txt, else ~/.config/sops/age/keys.txt),
// all together. The default file may be missing when another source is
// set; a source that is set but unreadable or malformed is an error.
std::pair<AgeIdentities, Error> LoadAgeIdentities(const EnvLookupFn& lookupEnv);

std::pair<std::string, Error> DecryptAgeKey(const MasterKey& key, const AgeIdentities& ids);

// Runs gpg (SOPS_GPG_EXEC, else "gpg"; GNUPGHOME as its home when set)
// without a shell and without asking for a passphrase.
std::pair<std::string, Error> DecryptPgpKey(const MasterKey& key, const EnvLookupFn& lookupEnv);

std::pair<std::string, Error> DecryptKmsKey(const MasterKey& key, const KmsDecryptFn& kms);

}  // namespace cw::sops
