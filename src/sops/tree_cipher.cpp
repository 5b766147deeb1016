// The walk over the tree: which values are encrypted (suffix and regex rules on the path), their decryption, and the MAC.
#include "sops/tree_cipher.h"

#include <optional>
#include <regex>
#include <vector>

#include "sops/crypto.h"
#include "sops/value_cipher.h"

namespace cw::sops {

namespace {

// True when `s` ends with `suffix`. An empty suffix matches every string, so the callers test for
// an empty suffix first.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Holds the state for decrypting one tree: the map keys from the root down to the current node,
// the compiled path rules and the running hash. DecryptTree builds it, calls Init before Walk, and
// reads Mac only after Walk.
class Walker {
 public:
  Walker(const Metadata& md, const std::string& key) : md_(md), key_(key) {}

  // Compiles each regex once, before any walk. An empty regex in the metadata turns that rule off
  // and leaves its optional empty.
  Error Init() {
    try {
      if (!md_.unencryptedRegex.empty()) unencryptedRe_.emplace(md_.unencryptedRegex, std::regex::ECMAScript);
      if (!md_.encryptedRegex.empty()) encryptedRe_.emplace(md_.encryptedRegex, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      return Error::New("invalid encryption regular expression in sops metadata");
    }
    return {};
  }

  // Decrypts the subtree in place, depth first and in document order, which is also the order in
  // which leaves feed the hash. The first failing leaf stops the walk, and its error is returned.
  Error Walk(Node& node) {
    switch (node.kind) {
      case Node::Kind::Map:
        for (Entry& e : node.entries) {
          // A comment entry adds no key to the path, so it is decrypted under the path of the map
          // that holds it.
          if (e.comment) {
            decryptComment(e.key);
            continue;
          }
          path_.push_back(e.key);
          Error err = Walk(e.Value());
          // The key is popped before the error test, so path_ again holds only the enclosing keys
          // whatever Walk returned.
          path_.pop_back();
          if (err) return err;
        }
        return {};
      case Node::Kind::List:
        // List items share their list's path.
        for (Node& item : node.items) {
          if (Error err = Walk(item)) return err;
        }
        return {};
      case Node::Kind::Comment:
        decryptComment(node.text);
        return {};
      case Node::Kind::Scalar:
        return leaf(node);
    }
    return {};
  }

  std::string Mac() { return hash_.HexUpper(); }

 private:
  // The four rules run in this order, and each active rule overrides the result of the ones before
  // it. Example: encryptedSuffix "_enc" and path {"db","pw"}: enc starts true and becomes false
  // because no key ends in "_enc". With no rule set, every path is encrypted.
  bool encrypted() const {
    bool enc = true;
    if (!md_.unencryptedSuffix.empty()) {
      for (const auto& p : path_) {
        if (endsWith(p, md_.unencryptedSuffix)) {
          enc = false;
          break;
        }
      }
    }
    if (!md_.encryptedSuffix.empty()) {
      enc = false;
      for (const auto& p : path_) {
        if (endsWith(p, md_.encryptedSuffix)) {
          enc = true;
          break;
        }
      }
    }
    if (unencryptedRe_) {
      for (const auto& p : path_) {
        if (std::regex_search(p, *unencryptedRe_)) {
          enc = false;
          break;
        }
      }
    }
    if (encryptedRe_) {
      enc = false;
      for (const auto& p : path_) {
        if (std::regex_search(p, *encryptedRe_)) {
          enc = true;
          break;
        }
      }
    }
    return enc;
  }

  // The path's keys joined by ':' plus a final ':' (just ":" at the top).
  std::string additionalData() const {
    std::string ad;
    // Example: path {"a","b"} gives "a:b" here and "a:b:" after the final ':'.
    for (size_t i = 0; i < path_.size(); ++i) ad += (i ? ":" : "") + path_[i];
    return ad + ":";
  }

  void decryptComment(std::string& text) {
    // A comment is replaced only when its path is encrypted, it has the encrypted shape and it
    // decrypts to a comment. Any failure leaves the text as written and is not reported.
    if (!encrypted() || !LooksEncrypted(text)) return;
    auto [v, err] = DecryptValue(text, key_, additionalData());
    if (!err && v.comment) text = std::move(v.text);
  }

  Error leaf(Node& node) {
    // A null has no encrypted form; it stays as written and adds nothing.
    if (node.type == ScalarType::Null) return {};
    const bool enc = encrypted();
    if (enc) {
      // The encrypted form is text, so a value under an encrypted path that is not a string is an
      // error naming its path.
      if (node.type != ScalarType::String) {
        return Error::New("Could not decrypt value at " + additionalData() + " the value is not an encrypted text");
      }
      auto [v, err] = DecryptValue(node.text, key_, additionalData());
      if (err) return Error::Wrap("Could not decrypt value: " + err.Message(), err);
      node.text = std::move(v.text);
      node.type = v.type;
      // Turning the node into a comment keeps it out of the MAC test below.
      if (v.comment) node.kind = Node::Kind::Comment;
    }
    // Every remaining scalar feeds the hash, unless macOnlyEncrypted is set, in which case only
    // the decrypted ones do.
    if (node.kind == Node::Kind::Scalar && (enc || !md_.macOnlyEncrypted)) hash_.Update(MacBytes(node.text, node.type));
    return {};
  }

  const Metadata& md_;
  const std::string& key_;
  std::optional<std::regex> unencryptedRe_, encryptedRe_;
  std::vector<std::string> path_;
  crypto::Sha512 hash_;
};

}  // namespace

std::pair<std::string, Error> DecryptTree(Node& data, const Metadata& md, const std::string& key) {
  Walker w(md, key);
  if (Error err = w.Init()) return {"", err};
  // On error the MAC is "", and the leaves before the failing one have already been rewritten in
  // place.
  if (Error err = w.Walk(data)) return {"", err};
  return {w.Mac(), {}};
}

Error VerifyMac(const Metadata& md, const std::string& key, const std::string& computed) {
  // The stored MAC is an encrypted value whose additional data is the canonical last-modified text
  // rather than a path.
  auto [stored, err] = DecryptValue(md.mac, key, CanonicalLastModified(md.lastModified));
  if (err) return Error::Wrap("Failed to decrypt original mac: " + err.Message(), err);
  if (!crypto::SecureEqual(stored.text, computed)) {
    return Error::New("Failed to verify data integrity. expected mac \"" + stored.text + "\", got \"" + computed + "\"");
  }
  return {};
}

}  // namespace cw::sops
