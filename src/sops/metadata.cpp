// Reading the metadata entry into records, and undoing the flattening the line formats apply to it.
#include "sops/metadata.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace cw::sops {

namespace {

// This order fixes the order of keys within a group; key_groups then tries them by type rank.
constexpr const char* kKeyTypes[] = {"kms", "gcp_kms", "azure_kv", "hc_vault", "age", "pgp"};

// Gives an empty string for an absent or non-scalar node, so missing fields read as empty.
std::string scalarText(const Node* n) {
  if (n == nullptr || n->kind != Node::Kind::Scalar) return "";
  return n->text;
}

MasterKey readKey(const std::string& type, const Node& node) {
  MasterKey key;
  key.type = type;
  for (const Entry& e : node.entries) {
    // Scalar fields are kept as text; only a map under "context" or "encryption_context" is read,
    // as the key's context, and any other nested value is dropped.
    if (e.comment) continue;
    const Node& v = e.Value();
    if (v.kind == Node::Kind::Scalar) {
      key.fields[e.key] = v.text;
    } else if (v.kind == Node::Kind::Map && (e.key == "context" || e.key == "encryption_context")) {
      for (const Entry& c : v.entries) {
        if (!c.comment && c.Value().kind == Node::Kind::Scalar) key.context[c.key] = c.Value().text;
      }
    }
  }
  return key;
}

KeyGroup readGroup(const Node& group) {
  KeyGroup keys;
  for (const char* type : kKeyTypes) {
    const Node* list = group.Find(type);
    if (list == nullptr || list->kind != Node::Kind::List) continue;
    for (const Node& item : list->items) {
      // List items that are not maps are skipped.
      if (item.kind == Node::Kind::Map) keys.push_back(readKey(type, item));
    }
  }
  return keys;
}

// One step of a flat name: a map key or a list index.
struct Step {
  bool index = false;
  std::string key;
  size_t position = 0;
};

// "age__list_0__map_enc" splits into key "age", index 0, key "enc": the marker before each part
// says whether it is a list index or a map key.
std::vector<Step> splitFlat(const std::string& name) {
  static const std::string kMap = "__map_", kList = "__list_";
  std::vector<Step> steps;
  size_t at = 0;
  bool nextIsIndex = false;
  while (true) {
    // Whichever marker comes first ends the current part; with none left, cut is npos and the rest
    // of the name is the last part.
    size_t m = name.find(kMap, at), l = name.find(kList, at);
    size_t cut = std::min(m, l);
    std::string part = name.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
    Step s;
    if (nextIsIndex) {
      s.index = true;
      // A non-numeric index part reads as 0.
      s.position = static_cast<size_t>(std::strtoul(part.c_str(), nullptr, 10));
    } else {
      s.key = part;
    }
    steps.push_back(s);
    if (cut == std::string::npos) break;
    nextIsIndex = cut == l;
    at = cut + (nextIsIndex ? kList.size() : kMap.size());
  }
  return steps;
}

// Walks or creates one step below parent; a parent of the wrong kind is replaced, losing what it
// held, so the later flat key wins.
Node* child(Node& parent, const Step& step, bool leaf) {
  if (step.index) {
    if (parent.kind != Node::Kind::List) parent = Node::List();
    // Indexes above 10000 give nullptr, and the caller drops that flat key instead of padding the
    // list.
    if (step.position > 10000) return nullptr;
    while (parent.items.size() <= step.position) parent.items.push_back(Node::Map());
    return &parent.items[step.position];
  }
  if (parent.kind != Node::Kind::Map) parent = Node::Map();
  for (Entry& e : parent.entries) {
    if (!e.comment && e.key == step.key) return &e.Value();
  }
  // A missing leaf is created as an empty string scalar for the caller to overwrite; an inner step
  // gets a map.
  parent.Add(step.key, leaf ? Node::Scalar("", ScalarType::String) : Node::Map());
  return &parent.entries.back().Value();
}

}  // namespace

std::string MasterKey::Identifier() const {
  // The first field present in this order names the key; a key with none of them gives an empty
  // identifier.
  for (const char* field : {"recipient", "fp", "arn", "resource_id", "vault_address", "vaultUrl"}) {
    auto it = fields.find(field);
    if (it != fields.end()) return it->second;
  }
  return "";
}

std::pair<Metadata, Error> ReadMetadata(const Node& sops) {
  if (sops.kind != Node::Kind::Map) return {{}, Error::New("sops metadata not found")};
  Metadata md;
  md.lastModified = scalarText(sops.Find("lastmodified"));
  md.mac = scalarText(sops.Find("mac"));
  md.unencryptedSuffix = scalarText(sops.Find("unencrypted_suffix"));
  md.encryptedSuffix = scalarText(sops.Find("encrypted_suffix"));
  md.unencryptedRegex = scalarText(sops.Find("unencrypted_regex"));
  md.encryptedRegex = scalarText(sops.Find("encrypted_regex"));
  md.version = scalarText(sops.Find("version"));
  std::string macOnly = scalarText(sops.Find("mac_only_encrypted"));
  // Any other text, "TRUE" included, reads as false.
  md.macOnlyEncrypted = macOnly == "true" || macOnly == "True";
  // atoi reads a missing or non-numeric threshold as 0.
  md.shamirThreshold = std::atoi(scalarText(sops.Find("shamir_threshold")).c_str());
  const Node* groups = sops.Find("key_groups");
  if (groups != nullptr && groups->kind == Node::Kind::List) {
    for (const Node& g : groups->items) md.keyGroups.push_back(readGroup(g));
  } else {
    // Without a key_groups list, the key lists written directly in the metadata form the only
    // group.
    md.keyGroups.push_back(readGroup(sops));
  }
  // The key groups are read before these checks, but nothing is returned when either field is
  // empty.
  if (md.lastModified.empty()) return {{}, Error::New("sops metadata has no lastmodified time")};
  if (md.mac.empty()) return {{}, Error::New("sops metadata has no mac")};
  return {std::move(md), {}};
}

// Each flat pair sets one scalar; a name repeated later overwrites the earlier value.
Node UnflattenMetadata(const std::vector<std::pair<std::string, std::string>>& flat) {
  Node root = Node::Map();
  for (const auto& [name, value] : flat) {
    std::vector<Step> steps = splitFlat(name);
    Node* at = &root;
    // Only the last step creates a leaf; a nullptr from an oversized index ends the walk and skips
    // the pair.
    for (size_t i = 0; i < steps.size() && at != nullptr; ++i) at = child(*at, steps[i], i + 1 == steps.size());
    if (at != nullptr) *at = Node::Scalar(value, ScalarType::String);
  }
  return root;
}

std::string CanonicalLastModified(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)
  if (text.size() < 20) return text;
  std::string out = text.substr(0, 19);
  size_t at = 19;
  // The dot and every digit after it are skipped, so the fraction is dropped.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  }
  std::string zone = text.substr(at);
  // A zero offset in any of these forms becomes "Z"; any other offset is kept as written.
  if (zone == "z" || zone == "+00:00" || zone == "-00:00") zone = "Z";
  return out + zone;
}

}  // namespace cw::sops
