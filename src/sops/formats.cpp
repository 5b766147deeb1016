// Dispatch of the file formats, and the binary format: a JSON document whose "data" entry holds the file.
#include "sops/formats.h"

namespace cw::sops {

// Only the first non-comment "sops" entry is moved out, and the function returns at once because
// erase invalidates the loop iterator; a branch that is not a map never has metadata.
bool TakeMetadata(Node& branch, Node& metadata) {
  if (branch.kind != Node::Kind::Map) return false;
  for (auto it = branch.entries.begin(); it != branch.entries.end(); ++it) {
    if (!it->comment && it->key == "sops") {
      metadata = std::move(it->Value());
      branch.entries.erase(it);
      return true;
    }
  }
  return false;
}

std::pair<Document, Error> ParseEncrypted(std::string_view content, Format format) {
  switch (format) {
    // A binary file is stored as a JSON document, so it is read by the JSON parser and its file
    // content sits in the "data" entry.
    case Format::Binary:
    case Format::Json:
      return ParseJson(content);
    case Format::Yaml:
      return ParseYaml(content);
    case Format::Dotenv:
      return ParseDotenv(content);
    case Format::Ini:
      return ParseIni(content);
  }
  return {{}, Error::New("unknown format")};
}

std::pair<std::string, Error> EmitPlain(const std::vector<Node>& branches, Format format) {
  // YAML is given every branch, since a YAML file may hold several documents; every other format
  // writes only the first branch.
  if (branches.empty()) return {"", Error::New("the file holds no document")};
  const Node& first = branches.front();
  switch (format) {
    // The binary plaintext is the "data" scalar's text as is; a missing or non-scalar "data" is an
    // error rather than an empty file.
    case Format::Binary: {
      const Node* data = first.Find("data");
      if (data == nullptr || data->kind != Node::Kind::Scalar) {
        return {"", Error::New("no binary data found in tree")};
      }
      return {data->text, {}};
    }
    case Format::Json:
      return EmitJson(first);
    case Format::Yaml:
      return EmitYaml(branches);
    case Format::Dotenv:
      return EmitDotenv(first);
    case Format::Ini:
      return EmitIni(first);
  }
  return {"", Error::New("unknown format")};
}

}  // namespace cw::sops
