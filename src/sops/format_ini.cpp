// The ini format: [section] headers over name = value lines, ';' and '#' comments, triple-quoted multi-line values, metadata in [sops].
#include <cctype>

#include "sops/formats.h"
#include "sops/metadata.h"

namespace cw::sops {

namespace {

// Strips whitespace from both ends; the cast keeps std::isspace defined for bytes above 127.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view nextLine(std::string_view& content) {
  size_t nl = content.find('\n');
  std::string_view line = content.substr(0, nl);
  content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
  // A trailing '\r' is dropped so CRLF files read like LF files.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::pair<Document, Error> ParseIni(std::string_view content) {
  Node data = Node::Map();
  std::vector<std::pair<std::string, std::string>> flat;
  Node* section = nullptr;
  bool inSops = false;
  size_t lineNo = 0;
  // Returns the section map with that name, adding it at the end of data when absent, so a
  // repeated header continues the earlier section instead of making a second one.
  auto sectionNamed = [&data](const std::string& name) {
    for (Entry& e : data.entries) {
      if (!e.comment && e.key == name) return &e.Value();
    }
    data.Add(name, Node::Map());
    return &data.entries.back().Value();
  };
  while (!content.empty()) {
    std::string_view line = trim(nextLine(content));
    ++lineNo;
    if (line.empty()) continue;
    if (line.front() == ';' || line.front() == '#') {
      std::string text(trim(line.substr(1)));
      // Comments before any header go into a "DEFAULT" section, and comments inside [sops] are
      // dropped.
      if (!inSops) (section ? section : sectionNamed("DEFAULT"))->AddComment(std::move(text));
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') return {{}, Error::New("invalid ini section header at line " + std::to_string(lineNo))};
      // The name between the brackets is trimmed, so "[ db ]" names the section "db".
      std::string name(trim(line.substr(1, line.size() - 2)));
      // While inside [sops], section is null and lines become metadata pairs; the next header
      // switches back to normal sections.
      inSops = name == "sops";
      section = inSops ? nullptr : sectionNamed(name);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return {{}, Error::New("invalid ini line " + std::to_string(lineNo) + ": no '='")};
    }
    std::string key(trim(line.substr(0, eq)));
    std::string_view raw = trim(line.substr(eq + 1));
    std::string value;
    // A value opening with three double quotes runs to the next three quotes, on the same line or
    // a later one. Later lines are not trimmed, they are joined with line feeds, and text after
    // the closing quotes is ignored. For example, k = """a followed by a line b""" gives "a\nb".
    if (raw.substr(0, 3) == "\"\"\"") {
      raw.remove_prefix(3);
      size_t close = raw.find("\"\"\"");
      if (close != std::string_view::npos) {
        value = std::string(raw.substr(0, close));
      } else {
        value = std::string(raw) + "\n";
        while (true) {
          // End of input before the closing quotes fails and names the key.
          if (content.empty()) return {{}, Error::New("unterminated multi-line ini value for " + key)};
          std::string_view more = nextLine(content);
          ++lineNo;
          close = more.find("\"\"\"");
          if (close != std::string_view::npos) {
            value += std::string(more.substr(0, close));
            break;
          }
          value += std::string(more) + "\n";
        }
      }
    } else if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '`') && raw.back() == raw.front()) {
      // A value wrapped in matching double quotes or backticks loses that one pair, e.g. "x" gives
      // x; an unmatched quote stays part of the value.
      value = std::string(raw.substr(1, raw.size() - 2));
    } else {
      value = std::string(raw);
    }
    if (inSops) {
      flat.emplace_back(std::move(key), std::move(value));
    } else {
      (section ? section : sectionNamed("DEFAULT"))->Add(std::move(key), Node::Scalar(std::move(value), ScalarType::String));
    }
  }
  // Parsing fails unless the [sops] section gave at least one pair.
  if (flat.empty()) return {{}, Error::New("sops metadata not found")};
  Document doc;
  doc.metadata = UnflattenMetadata(flat);
  doc.branches.push_back(std::move(data));
  return {std::move(doc), {}};
}

std::pair<std::string, Error> EmitIni(const Node& data) {
  std::string out;
  for (const Entry& section : data.entries) {
    if (section.comment) continue;
    if (section.Value().kind != Node::Kind::Map) return {"", Error::New("ini sections must be maps: " + section.key)};
    // An empty DEFAULT section is left out; other empty sections still print their header.
    if (section.key == "DEFAULT" && section.Value().entries.empty()) continue;
    // A blank line separates sections, with none before the first.
    if (!out.empty()) out += "\n";
    out += "[" + section.key + "]\n";
    for (const Entry& e : section.Value().entries) {
      if (e.comment) {
        out += "; " + e.key + "\n";
        continue;
      }
      const std::string& v = e.Value().text;
      // A value holding a line feed is wrapped in triple quotes so ParseIni reads it back as one
      // multi-line value.
      out += e.key + " = " + (v.find('\n') != std::string::npos ? "\"\"\"" + v + "\"\"\"" : v) + "\n";
    }
  }
  return {out, {}};
}

}  // namespace cw::sops
