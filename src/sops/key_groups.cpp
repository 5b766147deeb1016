// Walking the key groups: each group's first key that decrypts gives its part; parts become the data key.
#include "sops/key_groups.h"

#include <optional>

#include "platform/environment.h"
#include "sops/crypto.h"
#include "sops/master_keys.h"
#include "sops/shamir.h"

namespace cw::sops {

namespace {

// Identities are read at most once per decryption, and only when a group
// holds an age key.
class Keyring {
 public:
  // Holds a reference to the options, so they must outlive the keyring.
  explicit Keyring(const DecryptOptions& options) : options_(options) {}

  std::pair<std::string, Error> Decrypt(const MasterKey& key) {
    if (key.type == "age") {
      // Identities are loaded on the first age key only; the error is kept too, so every later age
      // key fails with the same message without reading the sources again.
      if (!ageLoaded_) {
        ageLoaded_ = true;
        std::tie(age_, ageError_) = LoadAgeIdentities(options_.lookupEnv);
        age_.passphrases = options_.agePassphrases;
      }
      if (ageError_) return {"", Error::Wrap("failed to load age identities: " + ageError_.Message(), ageError_)};
      return DecryptAgeKey(key, age_);
    }
    if (key.type == "pgp") return DecryptPgpKey(key, options_.lookupEnv);
    if (key.type == "kms") return DecryptKmsKey(key, options_.kms);
    // Any other type, such as gcp_kms or azure_kv, is read from the metadata but cannot be
    // decrypted here.
    return {"", Error::New("cannot decrypt with " + key.type + " key " + key.Identifier() +
                           ": the " + key.type + " key type is not supported")};
  }

  // Wipes the loaded age secret scalars when the decryption ends, whether it succeeded or not.
  ~Keyring() {
    for (auto& scalar : age_.x25519) crypto::Wipe(scalar);
  }

 private:
  const DecryptOptions& options_;
  bool ageLoaded_ = false;
  AgeIdentities age_;
  Error ageError_;
};

// Age and PGP keys are local and cheap, so they go first; the rest keep
// their order in the group.
int rank(const MasterKey& key) {
  if (key.type == "age") return 0;
  if (key.type == "pgp") return 1;
  return 2;
}

std::pair<std::string, Error> decryptGroup(const KeyGroup& group, Keyring& keyring) {
  std::vector<Error> errors;
  // Three passes by rank: a group listed as kms, pgp, age tries age first, then pgp, then kms;
  // within a rank the written order holds.
  for (int pass = 0; pass < 3; ++pass) {
    for (const MasterKey& key : group) {
      if (rank(key) != pass) continue;
      auto [part, err] = keyring.Decrypt(key);
      // The first key that decrypts ends the group; the errors from earlier keys are dropped.
      if (!err) return {std::move(part), {}};
      errors.push_back(err);
    }
  }
  // Every key has a rank from 0 to 2, so errors is empty only when the group has no keys.
  if (errors.empty()) return {"", Error::New("no master keys were provided in the key group")};
  std::string text = "error decrypting key: [";
  for (size_t i = 0; i < errors.size(); ++i) text += (i ? " " : "") + errors[i].Message();
  text += "]";
  MultiError all;
  for (const auto& e : errors) all.Append(e);
  return {"", Error::Wrap(text, all.ErrorOrNil())};
}

}  // namespace

std::string GetDataKeyError::Message() const {
  int ok = 0;
  // A group succeeded when its stored error is empty, so this counts successful groups.
  for (const auto& e : GroupResults) ok += e ? 0 : 1;
  return "Error getting data key: " + std::to_string(RequiredSuccessfulKeyGroups) + " successful groups required, got " +
         std::to_string(ok);
}

std::pair<std::string, Error> GetDataKey(const Metadata& md, const DecryptOptions& options) {
  Keyring keyring(options);
  const size_t groups = md.keyGroups.size();
  // One group (or none) needs one part; with several, a missing or zero threshold means all of
  // them: 3 groups and threshold 0 need 3 parts, threshold 2 needs 2.
  const size_t threshold =
      groups > 1 ? (md.shamirThreshold > 0 ? static_cast<size_t>(md.shamirThreshold) : groups) : 1;
  std::vector<Error> results(groups);
  std::vector<std::string> parts;
  // Every group is tried even after enough parts are in, so the error records a result for each
  // group.
  for (size_t i = 0; i < groups; ++i) {
    auto [part, err] = decryptGroup(md.keyGroups[i], keyring);
    results[i] = err;
    if (!err) parts.push_back(std::move(part));
  }
  auto wipeParts = [&parts] {
    for (auto& p : parts) crypto::Wipe(p);
  };
  // With no groups at all the threshold is 1 and no part exists, so this error is returned.
  if (parts.size() < threshold) {
    wipeParts();
    return {"", Error::Make<GetDataKeyError>(md.shamirThreshold, std::move(results))};
  }
  // A single group's part is the data key itself and is moved out, not combined.
  if (groups <= 1) return {std::move(parts.front()), {}};
  auto [key, err] = CombineShares(parts);
  // The parts are wiped after combining; the key itself is returned to the caller.
  wipeParts();
  if (err) return {"", Error::Wrap("could not get data key from shamir parts: " + err.Message(), err)};
  return {std::move(key), {}};
}

}  // namespace cw::sops
