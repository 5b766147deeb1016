// Reading each file format into documents plus metadata, and writing decrypted documents back in the format's plain form.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "sops/decrypt.h"
#include "sops/tree.h"
#include "support/error.h"

namespace cw::sops {

// The encrypted file's documents and its metadata entry ("sops"; for
// dotenv the "sops_" keys, for ini the [sops] section, unflattened).
// A file without metadata is an error.
std::pair<Document, Error> ParseEncrypted(std::string_view content, Format format);

// The plaintext file of decrypted documents. For the binary format, the
// "data" entry's text.
std::pair<std::string, Error> EmitPlain(const std::vector<Node>& branches, Format format);

// The per-format halves.
std::pair<Document, Error> ParseJson(std::string_view content);
std::pair<std::string, Error> EmitJson(const Node& data);
std::pair<Document, Error> ParseYaml(std::string_view content);
std::pair<std::string, Error> EmitYaml(const std::vector<Node>& branches);
std::pair<Document, Error> ParseDotenv(std::string_view content);
std::pair<std::string, Error> EmitDotenv(const Node& data);
std::pair<Document, Error> ParseIni(std::string_view content);
std::pair<std::string, Error> EmitIni(const Node& data);

// Splits a document's top-level "sops" entry off into the metadata;
// false when there is none.
bool TakeMetadata(Node& branch, Node& metadata);

}  // namespace cw::sops
