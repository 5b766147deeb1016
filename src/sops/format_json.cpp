// The JSON format: documents read with their key order kept, written back indented with tabs.
#include <nlohmann/json.hpp>

#include "sops/formats.h"

namespace cw::sops {

namespace {

using Json = nlohmann::ordered_json;

// Bounds how deep toNode recurses, so an overly nested document fails with an error instead of
// recursing further.
constexpr int kMaxDepth = 200;

// Depth is 0 at the root and rises by one for each object or array entered, so a value at depth
// 201 below the root fails.
std::pair<Node, Error> toNode(const Json& j, int depth) {
  if (depth > kMaxDepth) return {{}, Error::New("the JSON document is nested too deeply")};
  switch (j.type()) {
    case Json::value_t::object: {
      Node n = Node::Map();
      for (const auto& [k, v] : j.items()) {
        auto [child, err] = toNode(v, depth + 1);
        if (err) return {{}, err};
        n.Add(k, std::move(child));
      }
      return {std::move(n), {}};
    }
    case Json::value_t::array: {
      Node n = Node::List();
      for (const auto& v : j) {
        auto [child, err] = toNode(v, depth + 1);
        if (err) return {{}, err};
        n.items.push_back(std::move(child));
      }
      return {std::move(n), {}};
    }
    case Json::value_t::string:
      return {Node::Scalar(j.get<std::string>(), ScalarType::String), {}};
    case Json::value_t::boolean:
      return {Node::Scalar(j.get<bool>() ? "true" : "false", ScalarType::Bool), {}};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // Numbers keep the text dump() gives them, e.g. 42 as "42"; integers and floats are told
      // apart only by the parsed JSON type.
      return {Node::Scalar(j.dump(), ScalarType::Int), {}};
    case Json::value_t::number_float:
      return {Node::Scalar(j.dump(), ScalarType::Float), {}};
    default:
      // Everything else, null included, becomes a Null scalar with empty text.
      return {Node::Scalar("", ScalarType::Null), {}};
  }
}

Json toJson(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Map: {
      Json j = Json::object();
      for (const Entry& e : n.entries) {
        // Comment entries have no JSON form and are skipped; a repeated key overwrites the earlier
        // value.
        if (!e.comment) j[e.key] = toJson(e.Value());
      }
      return j;
    }
    case Node::Kind::List: {
      Json j = Json::array();
      for (const Node& item : n.items) {
        if (item.kind != Node::Kind::Comment) j.push_back(toJson(item));
      }
      return j;
    }
    case Node::Kind::Comment:
      return nullptr;
    case Node::Kind::Scalar:
      break;
  }
  switch (n.type) {
    case ScalarType::Int:
    case ScalarType::Float: {
      // Parsing without exceptions turns the stored text back into a JSON number; a text that does
      // not parse as a number is written as a string instead.
      Json parsed = Json::parse(n.text, nullptr, false);
      if (parsed.is_number()) return parsed;
      return n.text;
    }
    case ScalarType::Bool:
      // Only the exact text "true" gives true; any other text gives false.
      return n.text == "true";
    case ScalarType::Null:
      return nullptr;
    default:
      return n.text;
  }
}

}  // namespace

std::pair<Document, Error> ParseJson(std::string_view content) {
  // Passing false for exceptions makes a syntax error yield a discarded value instead of throwing.
  Json j = Json::parse(content.begin(), content.end(), nullptr, false);
  if (j.is_discarded()) return {{}, Error::New("Error unmarshalling input json: invalid JSON")};
  if (!j.is_object()) return {{}, Error::New("Error unmarshalling input json: the document is not an object")};
  auto [node, err] = toNode(j, 0);
  if (err) return {{}, err};
  Document doc;
  if (!TakeMetadata(node, doc.metadata)) return {{}, Error::New("sops metadata not found")};
  doc.branches.push_back(std::move(node));
  return {std::move(doc), {}};
}

std::pair<std::string, Error> EmitJson(const Node& data) {
  // Indents by one tab per level. Passing false for ensure_ascii leaves non-ASCII characters
  // unescaped, and the replace handler substitutes invalid UTF-8 instead of throwing.
  return {toJson(data).dump(1, '\t', false, Json::error_handler_t::replace), {}};
}

}  // namespace cw::sops
