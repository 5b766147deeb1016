// Private to src/hcl/value (and the developer CLI): a parsed JSON document that keeps number text exactly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hcl/value/value.h"

namespace cw::hcl::json_internal {

struct Node {
  // A member of an object; defined after Node because it holds one.
  struct Member;

  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // string contents (decoded) or the number's literal text
  std::vector<Node> items;
  std::vector<Member> members;  // document order, repeats kept
  size_t begin = 0, end = 0;  // byte span in the document

  // The member named `key` (the last one when repeated), or nullptr.
  const Node* Find(std::string_view key) const;
};

struct Node::Member {
  std::string first;
  Node second;
};

// Reads one JSON document (RFC 8259; nesting limited). Errors are texts.
Result<Node, std::string> Parse(std::string_view text);

// Writes s as a JSON string the way Go's encoder escapes it by default.
void AppendString(std::string& out, std::string_view s);
void AppendType(std::string& out, const Type& t);
Result<Type, std::string> TypeFromNode(const Node& n, int depth);
ValueResult ValueFromNode(const Node& n, const Type& t, int depth);
Type ImpliedType(const Node& n, int depth);
// Appends v marshalled for type t; false (nothing appended) with `error` set when impossible.
bool AppendValue(std::string& out, const Value& v, const Type& t, std::string& error);

}  // namespace cw::hcl::json_internal
