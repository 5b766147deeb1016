// The dotenv format: NAME=value lines, '#' comments, line feeds in values written as "\n", metadata in "sops_" names.
#include "sops/formats.h"
#include "sops/metadata.h"

namespace cw::sops {

namespace {

// Replaces occurrences from left to right. Skipping past the inserted text means a replacement is
// never rescanned, e.g. replacing "\n" with "\\n" in "a\nb" gives a, backslash, n, b and stops.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
  return s;
}

}  // namespace

std::pair<Document, Error> ParseDotenv(std::string_view content) {
  Node data = Node::Map();
  std::vector<std::pair<std::string, std::string>> flat;
  size_t lineNo = 0;
  while (!content.empty()) {
    size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    // The last line may lack a line feed; then the rest of the content is taken as that line and
    // the loop ends.
    content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
    ++lineNo;
    if (line.empty()) continue;
    // A comment keeps everything after '#', leading spaces included, and EmitDotenv writes it back
    // as "#" plus that text.
    if (line.front() == '#') {
      data.AddComment(std::string(line.substr(1)));
      continue;
    }
    // Only the first '=' splits, so "A=b=c" gives key "A" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return {{}, Error::New("invalid dotenv input line " + std::to_string(lineNo) + ": no '='")};
    }
    std::string key(line.substr(0, eq));
    std::string value = replaceAll(std::string(line.substr(eq + 1)), "\\n", "\n");
    // Names starting with "sops_" lose that prefix and go to the metadata, e.g. "sops_version=3"
    // becomes the pair ("version", "3"); if there are none at all, parsing fails below.
    if (key.rfind("sops_", 0) == 0) {
      flat.emplace_back(key.substr(5), std::move(value));
    } else {
      data.Add(std::move(key), Node::Scalar(std::move(value), ScalarType::String));
    }
  }
  if (flat.empty()) return {{}, Error::New("sops metadata not found")};
  Document doc;
  doc.metadata = UnflattenMetadata(flat);
  doc.branches.push_back(std::move(data));
  return {std::move(doc), {}};
}

std::pair<std::string, Error> EmitDotenv(const Node& data) {
  std::string out;
  for (const Entry& e : data.entries) {
    if (e.comment) {
      out += "#" + e.key + "\n";
      continue;
    }
    // Each value must fit on one line, so a map or list value fails with its key named.
    if (e.Value().kind != Node::Kind::Scalar) return {"", Error::New("cannot use complex value in dotenv file: " + e.key)};
    out += e.key + "=" + replaceAll(e.Value().text, "\n", "\\n") + "\n";
  }
  return {out, {}};
}

}  // namespace cw::sops
