// The decryption of a whole file: parse, recover the data key, decrypt the tree, check the MAC, write the plaintext.
#include "sops/decrypt.h"

#include "platform/environment.h"
#include "platform/file_read.h"
#include "sops/crypto.h"
#include "sops/formats.h"
#include "sops/key_groups.h"
#include "sops/metadata.h"
#include "sops/tree_cipher.h"

namespace cw::sops {

// Matching is exact and case-sensitive, so "JSON" or " json" gives nullopt.
std::optional<Format> ParseFormat(std::string_view name) {
  if (name == "binary") return Format::Binary;
  if (name == "dotenv") return Format::Dotenv;
  if (name == "ini") return Format::Ini;
  if (name == "json") return Format::Json;
  if (name == "yaml") return Format::Yaml;
  return std::nullopt;
}

std::string_view FormatName(Format format) {
  switch (format) {
    case Format::Binary:
      return "binary";
    case Format::Dotenv:
      return "dotenv";
    case Format::Ini:
      return "ini";
    case Format::Json:
      return "json";
    case Format::Yaml:
      return "yaml";
  }
  // Reached only for a value outside the enum's named members, because each named member returns
  // inside the switch; such a value prints as "binary".
  return "binary";
}

std::pair<std::string, Error> Decrypt(std::string_view content, Format format, const DecryptOptions& options) {
  // Working on a copy lets an empty lookupEnv be filled with the process environment while the
  // caller's options stay untouched.
  DecryptOptions opts = options;
  if (!opts.lookupEnv) opts.lookupEnv = [](const std::string& name) { return platform::LookupEnv(name); };

  auto [doc, parseErr] = ParseEncrypted(content, format);
  if (parseErr) return {"", Error::Wrap("Error unmarshalling file: " + parseErr.Message(), parseErr)};
  auto [md, mdErr] = ReadMetadata(doc.metadata);
  if (mdErr) return {"", mdErr};
  auto [key, keyErr] = GetDataKey(md, opts);
  if (keyErr) return {"", keyErr};
  // A key of any length other than 32 bytes is wiped and refused before any value of the tree is
  // decrypted.
  if (key.size() != 32) {
    crypto::Wipe(key);
    return {"", Error::New("the recovered data key has the wrong length")};
  }
  std::string mac;
  {
    // Every document goes into one MAC, in order.
    Node all = Node::List();
    all.items = std::move(doc.branches);
    auto [computed, treeErr] = DecryptTree(all, md, key);
    doc.branches = std::move(all.items);
    if (treeErr) {
      crypto::Wipe(key);
      return {"", Error::Wrap("Error decrypting tree: " + treeErr.Message(), treeErr)};
    }
    mac = std::move(computed);
  }
  // The key is wiped right after the MAC check, whether or not it passes, and plaintext is emitted
  // only once the MAC has matched.
  Error macErr = VerifyMac(md, key, mac);
  crypto::Wipe(key);
  if (macErr) return {"", macErr};
  return EmitPlain(doc.branches, format);
}

std::pair<std::string, Error> DecryptFile(const std::string& path, Format format, const DecryptOptions& options) {
  auto [content, err] = platform::ReadFile(path);
  if (err) return {"", Error::Wrap("Failed to read \"" + path + "\": " + err.Message(), err)};
  return Decrypt(content, format, options);
}

}  // namespace cw::sops
