// The document tree that every file format reads into and writes from: ordered maps, lists, typed scalars and comments.
#pragma once

#include <string>
#include <vector>

namespace cw::sops {

// The type a scalar has in the document (or had before encryption).
enum class ScalarType { String, Int, Float, Bool, Null, Bytes };

struct Node;

// One entry of a map. A comment entry (dotenv and ini comments) keeps its
// text in `key` and has no value.
struct Entry {
  std::string key;
  std::vector<Node> value;  // exactly one element, or none for a comment
  bool comment = false;

  const Node& Value() const { return value.front(); }
  Node& Value() { return value.front(); }
};

struct Node {
  enum class Kind { Map, List, Scalar, Comment };
  Kind kind = Kind::Scalar;
  std::vector<Entry> entries;  // Map
  std::vector<Node> items;     // List
  std::string text;            // Scalar and Comment: the text (a number as written)
  ScalarType type = ScalarType::String;

  static Node Map() { return Node{Kind::Map, {}, {}, {}, ScalarType::String}; }
  static Node List() { return Node{Kind::List, {}, {}, {}, ScalarType::String}; }
  static Node Scalar(std::string text, ScalarType type) { return Node{Kind::Scalar, {}, {}, std::move(text), type}; }
  static Node CommentNode(std::string text) { return Node{Kind::Comment, {}, {}, std::move(text), ScalarType::String}; }

  void Add(std::string key, Node value) { entries.push_back(Entry{std::move(key), {std::move(value)}, false}); }
  void AddComment(std::string text) { entries.push_back(Entry{std::move(text), {}, true}); }
  // The value of the first non-comment entry named `key`; nullptr when absent or not a map.
  const Node* Find(const std::string& key) const;
};

// A parsed encrypted file: its documents (YAML files may hold several;
// every other format one), each without its sops entry, and the metadata.
struct Document {
  std::vector<Node> branches;
  Node metadata = Node::Map();
};

}  // namespace cw::sops
