// JSON forms: a small exact reader (numbers keep their text), type encoding, marshal, unmarshal.
#include "hcl/value/json.h"

#include <algorithm>
#include <cstring>

#include "hcl/value/convert.h"
#include "hcl/value/json_internal.h"
#include "hcl/value/value_internal.h"

namespace cw::hcl {

namespace json_internal {

namespace {

// Nesting limit shared by the reader, TypeFromNode, ValueFromNode, ImpliedType and marshal. Each
// counts the top-level value as depth 0 and rejects anything deeper than 1000 levels, which keeps
// recursion bounded whatever the input.
constexpr int kMaxDepth = 1000;

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by range. For U+00E9 the two-byte branch
// gives 0xC0|(0xE9>>6)=0xC3 and 0x80|(0xE9&0x3F)=0xA9. Callers here pass at most U+10FFFF, the
// largest a surrogate pair can combine to, and never a lone surrogate, since those are replaced by
// U+FFFD first.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence at s[i], or 0 when invalid.
size_t utf8Len(std::string_view s, size_t i) {
  // Rejects overlong forms (leads C0 and C1, E0 followed by less than A0, F0 followed by less than
  // 90). It also rejects UTF-16 surrogates (ED followed by A0 or more), values above U+10FFFF (F4
  // followed by 90 or more, or leads F5 to FF), and a continuation byte 80 to BF used as a lead.
  const auto c = static_cast<unsigned char>(s[i]);
  // Bounds-checked, so a sequence cut off at the end of s counts as invalid instead of reading
  // past the view.
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xE0 && c1 < 0xA0) return 0;
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// Recursive-descent reader over a borrowed view, so the text must outlive it. pos_ only moves
// forward, and error_ holds the first failure message.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Whitespace may surround the one top-level value, but anything else after it fails: "1 2" reads
  // 1, then stops at "2" with the trailing-character message.
  bool parseDocument(Node& out, std::string& error) {
    skipSpace();
    if (!parseValue(out, 0)) {
      error = error_;
      return false;
    }
    skipSpace();
    if (pos_ != s_.size()) {
      error = "invalid character after top-level value";
      return false;
    }
    return true;
  }

 private:
  // Only the first message is kept. Callers above a failed nested parse return false without
  // failing again, so the innermost, most specific text is the one reported.
  bool fail(const char* msg) {
    if (error_.empty()) error_ = msg;
    return false;
  }

  // Only the four JSON whitespace bytes are skipped: space, tab, LF and CR.
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  // Compares the whole word at pos_. substr clamps at the end, so a truncated "tru" fails here as
  // a literal error, not as end of input.
  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    if (s_.substr(pos_, n) != word) return fail("invalid character in literal");
    pos_ += n;
    return true;
  }

  // Dispatches on the first byte. begin and end record the node's byte span even when parsing
  // fails; Parse discards a failed tree anyway.
  bool parseValue(Node& out, int depth) {
    if (depth > kMaxDepth) return fail("JSON document nested too deeply");
    if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
    out.begin = pos_;
    const char c = s_[pos_];
    bool ok = true;
    switch (c) {
      case 'n': out.kind = Node::Kind::Null; ok = literal("null"); break;
      case 't': out.kind = Node::Kind::Bool; out.boolean = true; ok = literal("true"); break;
      case 'f': out.kind = Node::Kind::Bool; out.boolean = false; ok = literal("false"); break;
      case '"': out.kind = Node::Kind::String; ok = parseString(out.text); break;
      case '[': ok = parseArray(out, depth); break;
      case '{': ok = parseObject(out, depth); break;
      default:
        // Only '-' or a digit starts a number, so "+1" and ".5" fail here even though
        // Number::Parse would accept those texts later.
        if (c == '-' || (c >= '0' && c <= '9')) {
          out.kind = Node::Kind::Number;
          ok = parseNumber(out.text);
        } else {
          ok = fail("invalid character looking for beginning of value");
        }
    }
    out.end = pos_;
    return ok;
  }

  // Checks the JSON number grammar and stores the literal unchanged ("1.50e+02" stays as written),
  // so ValueFromNode can read it exactly or keep it as string text. A leading zero ends the
  // integer part: "012" reads "0" and the "1" then fails as trailing input.
  bool parseNumber(std::string& text) {
    const size_t start = pos_;
    auto digit = [&]() { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; };
    // parseValue has already checked pos_ < size, so this index is in range.
    if (s_[pos_] == '-') ++pos_;
    if (!digit()) return fail("invalid character in numeric literal");
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digit()) return fail("invalid character after decimal point in numeric literal");
      while (digit()) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digit()) return fail("invalid character in exponent of numeric literal");
      while (digit()) ++pos_;
    }
    text.assign(s_.substr(start, pos_ - start));
    return true;
  }

  // Reads exactly four hex digits of either case into v. pos_ moves past each digit read; on
  // failure the whole parse is abandoned, so the partial position doesn't matter.
  bool hex4(uint32_t& v) {
    if (pos_ + 4 > s_.size()) return fail("invalid character in string escape code");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<uint32_t>(h - 'A' + 10);
      else return fail("invalid character in string escape code");
    }
    return true;
  }

  // Entered with pos_ on the opening quote and left just after the closing one. Decoded text is
  // appended to out, which is not cleared. Raw bytes below 0x20 must be escaped, and valid UTF-8
  // is copied as is.
  bool parseString(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("invalid character in string literal");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
        const char e = s_[pos_++];
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xD800 && cp < 0xDC00) {
              // A high surrogate needs its low half; alone it reads as U+FFFD.
              if (pos_ + 6 <= s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
                const size_t save = pos_;
                pos_ += 2;
                uint32_t lo = 0;
                if (!hex4(lo)) return false;
                if (lo >= 0xDC00 && lo < 0xE000) {
                  cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else {
                  pos_ = save;
                  cp = 0xFFFD;
                }
              } else {
                cp = 0xFFFD;
              }
            } else if (cp >= 0xDC00 && cp < 0xE000) {
              // A low surrogate with no high half before it also reads as U+FFFD.
              cp = 0xFFFD;
            }
            appendUtf8(out, cp);
            break;
          }
          default: return fail("invalid character in string escape code");
        }
        continue;
      }
      // Bad bytes are not an error here. Each byte is replaced separately, so an E2 82 sequence
      // cut short by the closing quote gives two U+FFFD.
      const size_t n = utf8Len(s_, pos_);
      if (n == 0) {
        // Invalid UTF-8 reads as U+FFFD, byte by byte.
        appendUtf8(out, 0xFFFD);
        ++pos_;
      } else {
        out.append(s_.substr(pos_, n));
        pos_ += n;
      }
    }
  }

  // Entered with pos_ on '['. Elements are parsed one level deeper. A trailing comma as in "[1,]"
  // fails in parseValue with the beginning-of-value message.
  bool parseArray(Node& out, int depth) {
    out.kind = Node::Kind::Array;
    ++pos_;
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skipSpace();
      // The element is appended before parsing so it is filled in place inside items, with no copy
      // afterwards.
      out.items.emplace_back();
      if (!parseValue(out.items.back(), depth + 1)) return false;
      skipSpace();
      if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("invalid character after array element");
    }
  }

  // Keys must be strings. Repeated keys are all kept in document order, and Find later picks the
  // last one.
  bool parseObject(Node& out, int depth) {
    out.kind = Node::Kind::Object;
    ++pos_;
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skipSpace();
      if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
      if (s_[pos_] != '"') return fail("invalid character looking for beginning of object key string");
      std::string key;
      if (!parseString(key)) return false;
      skipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return fail("invalid character after object key");
      ++pos_;
      skipSpace();
      // The member is pushed first so its value is parsed in place. A half-built member after a
      // failure is dropped along with the whole tree by Parse.
      out.members.push_back(Node::Member{std::move(key), Node()});
      if (!parseValue(out.members.back().second, depth + 1)) return false;
      skipSpace();
      if (pos_ >= s_.size()) return fail("unexpected end of JSON input");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("invalid character after object key:value pair");
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// Returns the complete root node, or the reader's first message; no partial tree is returned.
Result<Node, std::string> Parse(std::string_view text) {
  Node n;
  std::string error;
  Reader r(text);
  if (!r.parseDocument(n, error)) return Result<Node, std::string>::Fail(error);
  return n;
}

// Scans every member instead of stopping at the first match, so a later repeat of a key overrides
// an earlier one. Each lookup costs time proportional to the member count.
const Node* Node::Find(std::string_view key) const {
  const Node* found = nullptr;
  for (const auto& [k, v] : members) {
    if (k == key) found = &v;  // the last of repeated keys wins, as in most readers
  }
  return found;
}

void AppendString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const size_t n = utf8Len(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are encoded as E2 80 A8 and E2 80 A9; the third byte picks which escape to
    // write.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

// Reads what AppendType writes. A bare string must be a primitive name; anything else must be an
// array whose first element names the kind. Errors from nested descriptions are returned
// unchanged, so the innermost message reaches TypeFromJSON.
Result<Type, std::string> TypeFromNode(const Node& n, int depth) {
  using R = Result<Type, std::string>;
  if (depth > kMaxDepth) return R::Fail("type description nested too deeply");
  if (n.kind == Node::Kind::String) {
    if (n.text == "string") return Type::String();
    if (n.text == "number") return Type::Number();
    if (n.text == "bool") return Type::Bool();
    if (n.text == "dynamic") return Type::Dynamic();
    std::string msg = "invalid primitive type name ";
    msg += "\"" + n.text + "\"";
    return R::Fail(msg);
  }
  if (n.kind != Node::Kind::Array || n.items.empty() || n.items[0].kind != Node::Kind::String) {
    return R::Fail("invalid type description");
  }
  const std::string& kind = n.items[0].text;
  if (kind == "list" || kind == "set" || kind == "map") {
    // list, set and map take exactly one element type: ["list","string"] is accepted, while
    // ["list"] and ["list","string","x"] are not.
    if (n.items.size() != 2) return R::Fail("invalid type description");
    auto e = TypeFromNode(n.items[1], depth + 1);
    if (!e.ok()) return e;
    if (kind == "list") return Type::List(std::move(e).value());
    if (kind == "set") return Type::Set(std::move(e).value());
    return Type::Map(std::move(e).value());
  }
  if (kind == "tuple") {
    // Tuple element types come as a nested array, as in ["tuple",["string","number"]]. An empty
    // inner array gives the empty tuple.
    if (n.items.size() != 2 || n.items[1].kind != Node::Kind::Array) return R::Fail("invalid type description");
    std::vector<Type> elems;
    for (const auto& item : n.items[1].items) {
      auto e = TypeFromNode(item, depth + 1);
      if (!e.ok()) return e;
      elems.push_back(std::move(e).value());
    }
    return Type::Tuple(std::move(elems));
  }
  if (kind == "object") {
    // An optional third element lists optional attribute names, as in
    // ["object",{"a":"number","b":"string"},["b"]]. Each must be a string naming an attribute
    // declared in the second element.
    if ((n.items.size() != 2 && n.items.size() != 3) || n.items[1].kind != Node::Kind::Object) {
      return R::Fail("invalid type description");
    }
    std::vector<std::pair<std::string, Type>> attrs;
    for (const auto& [name, item] : n.items[1].members) {
      auto e = TypeFromNode(item, depth + 1);
      if (!e.ok()) return e;
      attrs.emplace_back(name, std::move(e).value());
    }
    std::vector<std::string> optional;
    if (n.items.size() == 3) {
      if (n.items[2].kind != Node::Kind::Array) return R::Fail("invalid type description");
      for (const auto& item : n.items[2].items) {
        if (item.kind != Node::Kind::String) return R::Fail("invalid type description");
        bool declared = false;
        for (const auto& a : attrs) declared = declared || a.first == item.text;
        // The reference crashes here; an undeclared optional name is reported instead.
        if (!declared) return R::Fail("optional contains undeclared attribute \"" + item.text + "\"");
        optional.push_back(item.text);
      }
    }
    return Type::ObjectWithOptional(std::move(attrs), optional);
  }
  return R::Fail("invalid complex type kind name");
}

// Attribute names go through AppendString, so they are escaped like any JSON string. The third
// element is written only when some attribute is optional, so other objects take the two-element
// form.
void AppendType(std::string& out, const Type& t) {
  switch (t.kind()) {
    case TypeKind::Dynamic: out += "\"dynamic\""; return;
    case TypeKind::Bool: out += "\"bool\""; return;
    case TypeKind::Number: out += "\"number\""; return;
    case TypeKind::String: out += "\"string\""; return;
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Map:
      // One branch serves all three single-element kinds; only the kind name written differs.
      out += t.IsList() ? "[\"list\"," : (t.IsSet() ? "[\"set\"," : "[\"map\",");
      AppendType(out, t.ElementType());
      out.push_back(']');
      return;
    case TypeKind::Tuple: {
      out += "[\"tuple\",[";
      bool first = true;
      for (const auto& e : t.TupleElements()) {
        if (!first) out.push_back(',');
        first = false;
        AppendType(out, e);
      }
      out += "]]";
      return;
    }
    case TypeKind::Object: {
      out += "[\"object\",{";
      bool first = true;
      for (const auto& a : t.Attributes()) {
        if (!first) out.push_back(',');
        first = false;
        AppendString(out, a.name);
        out.push_back(':');
        AppendType(out, a.type);
      }
      out.push_back('}');
      if (t.HasOptionalAttributes()) {
        out += ",[";
        bool f = true;
        for (const auto& a : t.Attributes()) {
          if (!a.optional) continue;
          if (!f) out.push_back(',');
          f = false;
          AppendString(out, a.name);
        }
        out.push_back(']');
      }
      out.push_back(']');
      return;
    }
  }
}

namespace {

// Wraps a message as a ValueError with an empty path.
ValueResult failV(std::string message) { return ValueResult::Fail(ValueError{std::move(message), {}}); }

}  // namespace

// Converts a node to a value of type t, recursing with the element, attribute or wrapped type one
// level deeper. Null is handled before t is consulted, so null is accepted for every type. Reading
// is lenient: strings are accepted for bools and numbers, and numbers and bools for strings.
ValueResult ValueFromNode(const Node& n, const Type& t, int depth) {
  if (depth > kMaxDepth) return failV("JSON document nested too deeply");
  if (n.kind == Node::Kind::Null) {
    // A null document keeps the type as given; nested nulls take their
    // collection's concrete element type.
    return Value::Null(depth == 0 ? t : t.WithoutOptionalAttributesDeep());
  }
  switch (t.kind()) {
    case TypeKind::Bool:
      if (n.kind == Node::Kind::Bool) return Value::BoolVal(n.boolean);
      if (n.kind == Node::Kind::String) {
        // Strings read as the string-to-bool conversion reads them.
        auto v = Convert(Value::StringVal(n.text), Type::Bool());
        if (!v.ok()) return v;
        return std::move(v).value();
      }
      return failV("bool is required");
    case TypeKind::Number:
      // Both JSON numbers and strings go through Number::Parse, which also accepts texts a JSON
      // number can't hold, such as "Inf" or "+5" inside a string. Text it rejects gives "a number
      // is required"; any other node kind gives "number is required".
      if (n.kind == Node::Kind::Number || n.kind == Node::Kind::String) {
        auto num = Number::Parse(n.text);
        if (!num) return failV("a number is required");
        return Value::NumberVal(std::move(*num));
      }
      return failV("number is required");
    case TypeKind::String:
      // A number keeps its literal text, so 1.50 becomes the string "1.50", not "1.5".
      if (n.kind == Node::Kind::String || n.kind == Node::Kind::Number) return Value::StringVal(n.text);
      if (n.kind == Node::Kind::Bool) return Value::StringValNormalized(n.boolean ? "true" : "false");
      return failV("string is required");
    case TypeKind::List:
    case TypeKind::Set: {
      if (n.kind != Node::Kind::Array) return failV("missing expected [");
      const Type& et = t.ElementType();
      std::vector<Value> items;
      items.reserve(n.items.size());
      // Elements are read against et as given, with its optional attributes still in force, but
      // the collection is typed with the element type stripped of optional attributes.
      for (const auto& item : n.items) {
        auto v = ValueFromNode(item, et, depth + 1);
        if (!v.ok()) return v;
        items.push_back(std::move(v).value());
      }
      const Type et2 = et.WithoutOptionalAttributesDeep();
      if (t.IsList()) return internal::MakeElems(Type::List(et2), std::move(items));
      return internal::MakeSet(et2, std::move(items));
    }
    case TypeKind::Map: {
      if (n.kind != Node::Kind::Object) return failV("missing expected {");
      const Type& et = t.ElementType();
      std::vector<ValueEntry> items;
      items.reserve(n.members.size());
      // Keys pass through StringVal, so they take the same form as string values built that way.
      for (const auto& [k, item] : n.members) {
        auto v = ValueFromNode(item, et, depth + 1);
        if (!v.ok()) return v;
        items.emplace_back(Value::StringVal(k).AsString(), std::move(v).value());
      }
      // An empty JSON object still yields an empty map typed with the stripped element type.
      if (items.empty()) return Value::MapValEmpty(et.WithoutOptionalAttributesDeep());
      std::vector<ValueEntry> sorted = std::move(items);
      // The sort is stable, so equal keys keep document order and the loop below keeps the last
      // one. {"b":1,"a":2,"b":3} becomes a:2, b:3, the same last-wins rule Find uses.
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<ValueEntry> unique;
      unique.reserve(sorted.size());
      for (auto& e : sorted) {
        if (!unique.empty() && unique.back().first == e.first) {
          unique.back().second = std::move(e.second);
        } else {
          unique.push_back(std::move(e));
        }
      }
      return internal::MakeEntries(Type::Map(et.WithoutOptionalAttributesDeep()), std::move(unique));
    }
    case TypeKind::Tuple: {
      if (n.kind != Node::Kind::Array) return failV("missing expected [");
      auto types = t.TupleElements();
      // The counts must match exactly: a two-element tuple type given [1] fails with "not enough
      // tuple elements (need 2)".
      if (n.items.size() > types.size()) {
        return failV("too many tuple elements (need " + std::to_string(types.size()) + ")");
      }
      if (n.items.size() < types.size()) {
        return failV("not enough tuple elements (need " + std::to_string(types.size()) + ")");
      }
      std::vector<Value> items;
      for (size_t i = 0; i < types.size(); ++i) {
        auto v = ValueFromNode(n.items[i], types[i], depth + 1);
        if (!v.ok()) return v;
        items.push_back(std::move(v).value());
      }
      return Value::TupleVal(std::move(items));
    }
    case TypeKind::Object: {
      if (n.kind != Node::Kind::Object) return failV("missing expected {");
      std::vector<ValueEntry> items;
      // Every document member must be a declared attribute; an undeclared key fails at once,
      // naming the key.
      for (const auto& [k, item] : n.members) {
        const Type* at = t.AttributeType(k);
        if (!at) return failV("unsupported attribute \"" + k + "\"");
        auto v = ValueFromNode(item, *at, depth + 1);
        if (!v.ok()) return v;
        items.emplace_back(k, std::move(v).value());
      }
      // Attributes the document leaves out are null.
      for (const auto& a : t.Attributes()) {
        // Attributes missing from the document become typed nulls, so the result has every
        // declared attribute, optional or not.
        if (!n.Find(a.name)) items.emplace_back(a.name, Value::Null(a.type.WithoutOptionalAttributesDeep()));
      }
      if (items.empty()) return Value::EmptyObjectVal();
      return Value::ObjectVal(std::move(items));
    }
    case TypeKind::Dynamic: {
      // A dynamic slot expects the wrapper object marshal writes. Member order doesn't matter
      // because both are looked up with Find. A missing "value" gives a null of the named type, so
      // {"type":"string"} reads as a null string.
      if (n.kind != Node::Kind::Object) return failV("missing expected {");
      const Node* tn = n.Find("type");
      const Node* vn = n.Find("value");
      if (!tn) return failV("missing type in dynamic value");
      auto ty = TypeFromNode(*tn, depth + 1);
      // Type errors are plain strings, rewrapped here as ValueErrors with an empty path.
      if (!ty.ok()) return failV(ty.error());
      if (!vn) return Value::Null(*ty);
      return ValueFromNode(*vn, *ty, depth + 1);
    }
  }
  return failV("unsupported type");
}

// Derives a type from the shape alone: arrays always become tuples, never lists; objects become
// objects with one attribute per member; null becomes dynamic. Past the depth limit it returns
// dynamic instead of failing.
Type ImpliedType(const Node& n, int depth) {
  if (depth > kMaxDepth) return Type::Dynamic();
  switch (n.kind) {
    case Node::Kind::Null: return Type::Dynamic();
    case Node::Kind::Bool: return Type::Bool();
    case Node::Kind::Number: return Type::Number();
    case Node::Kind::String: return Type::String();
    case Node::Kind::Array: {
      std::vector<Type> elems;
      elems.reserve(n.items.size());
      for (const auto& item : n.items) elems.push_back(ImpliedType(item, depth + 1));
      return Type::Tuple(std::move(elems));
    }
    case Node::Kind::Object: {
      std::vector<std::pair<std::string, Type>> attrs;
      attrs.reserve(n.members.size());
      for (const auto& [k, item] : n.members) attrs.emplace_back(k, ImpliedType(item, depth + 1));
      return Type::Object(std::move(attrs));
    }
  }
  return Type::Dynamic();
}

namespace {


// Checks run in a fixed order: depth, marks, unknown, then null. So a marked null still fails, and
// a known null is written as plain null whatever t is, dynamic included.
bool marshal(std::string& out, const Value& v, const Type& t, std::string& error, int depth) {
  if (depth > kMaxDepth) {
    error = "value nested too deeply";
    return false;
  }
  if (v.IsMarked()) {
    error = "value has marks, so it cannot be serialized";
    return false;
  }
  if (!v.IsKnown()) {
    error = "value is not known";
    return false;
  }
  if (v.IsNull()) {
    out += "null";
    return true;
  }
  // Under a dynamic type a concrete value is wrapped: the number 5 becomes
  // {"value":5,"type":"number"}, with the inner value marshalled against its own type. This is the
  // form ValueFromNode's dynamic case reads back.
  if (t.IsDynamic() && !v.type().IsDynamic()) {
    out += "{\"value\":";
    if (!marshal(out, v, v.type(), error, depth + 1)) return false;
    out += ",\"type\":";
    AppendType(out, v.type());
    out.push_back('}');
    return true;
  }
  switch (t.kind()) {
    case TypeKind::Bool: out += v.AsBool() ? "true" : "false"; return true;
    case TypeKind::Number: {
      const Number n = v.AsNumber();
      if (n.IsInfinity()) {
        error = "cannot serialize infinity as JSON";
        return false;
      }
      // Number::ToString gives the shortest decimal that reads back as the same number, switching
      // to a decimal exponent for very large magnitudes.
      out += n.ToString();
      return true;
    }
    case TypeKind::String: AppendString(out, v.AsString()); return true;
    case TypeKind::List:
    case TypeKind::Set:
    case TypeKind::Tuple: {
      out.push_back('[');
      auto elems = v.Elements();
      auto types = t.TupleElements();
      for (size_t i = 0; i < elems.size(); ++i) {
        if (i > 0) out.push_back(',');
        // Lists and sets use the one element type for every element. A tuple uses each position's
        // type, falling back to the element's own type past the end of the type's list.
        const Type& et = t.IsTuple() ? (i < types.size() ? types[i] : elems[i].type()) : t.ElementType();
        if (!marshal(out, elems[i], et, error, depth + 1)) return false;
      }
      out.push_back(']');
      return true;
    }
    case TypeKind::Map:
    case TypeKind::Object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [k, e] : v.Entries()) {
        if (!first) out.push_back(',');
        first = false;
        AppendString(out, k);
        out.push_back(':');
        // An object looks up each key's attribute type and falls back to the entry's own type when
        // the key isn't declared; a map uses its element type for every entry.
        const Type* at = t.IsObject() ? t.AttributeType(k) : &t.ElementType();
        if (!marshal(out, e, at ? *at : e.type(), error, depth + 1)) return false;
      }
      out.push_back('}');
      return true;
    }
    case TypeKind::Dynamic: break;
  }
  return true;
}

}  // namespace

// On failure out is cut back to its length on entry, so it never keeps half a value while error
// holds the reason.
bool AppendValue(std::string& out, const Value& v, const Type& t, std::string& error) {
  const size_t mark = out.size();
  if (!marshal(out, v, t, error, 0)) {
    out.resize(mark);
    return false;
  }
  return true;
}

}  // namespace json_internal

std::string TypeToJSON(const Type& t) {
  std::string out;
  json_internal::AppendType(out, t);
  return out;
}

// Syntax errors and type-description errors come back in the same plain-string form.
Result<Type, std::string> TypeFromJSON(std::string_view json) {
  auto n = json_internal::Parse(json);
  if (!n.ok()) return Result<Type, std::string>::Fail(n.error());
  return json_internal::TypeFromNode(*n, 0);
}

Result<std::string, ValueError> MarshalJSON(const Value& v, const Type& t) {
  std::string out;
  std::string error;
  // The marshal message becomes a ValueError with an empty path.
  if (!json_internal::AppendValue(out, v, t, error)) return Result<std::string, ValueError>::Fail(ValueError{error, {}});
  return out;
}

ValueResult UnmarshalJSON(std::string_view json, const Type& t) {
  auto n = json_internal::Parse(json);
  if (!n.ok()) return ValueResult::Fail(ValueError{n.error(), {}});
  return json_internal::ValueFromNode(*n, t, 0);
}

Result<Type, std::string> ImpliedTypeJSON(std::string_view json) {
  auto n = json_internal::Parse(json);
  if (!n.ok()) return Result<Type, std::string>::Fail(n.error());
  return json_internal::ImpliedType(*n, 0);
}

// ImpliedType gives dynamic only for nulls within the depth limit, and ValueFromNode returns null
// before consulting the type. So unlike a caller-given dynamic type, this path never demands the
// {"value","type"} wrapper.
ValueResult ValueFromJSON(std::string_view json) {
  auto n = json_internal::Parse(json);
  if (!n.ok()) return ValueResult::Fail(ValueError{n.error(), {}});
  return json_internal::ValueFromNode(*n, json_internal::ImpliedType(*n, 0), 0);
}

}  // namespace cw::hcl
