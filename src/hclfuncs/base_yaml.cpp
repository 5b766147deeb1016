// yamldecode and yamlencode through libyaml, with YAML 1.1 scalar resolution and the reference's messages.
#include <yaml.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "hcl/value/convert.h"
#include "hclfuncs/bytes.h"
#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// Tags arrive in long form. scalarValue strips this prefix to find the type name, and convert
// compares collection tags against this prefix plus "seq" or "map".
constexpr const char* kTagPrefix = "tag:yaml.org,2002:";

// A parsed node; aliases point at their anchored node.
struct Node {
  enum Kind { Scalar, Sequence, Mapping, Alias } kind = Scalar;
  std::string tag;     // resolved "!!x" long form, or "" for none
  std::string value;   // scalars
  bool plain = false;  // plain scalar style
  std::vector<std::shared_ptr<Node>> children;  // sequence items; mapping key, value, key, value...
  std::shared_ptr<Node> target;                 // alias
  std::string anchorName;                       // alias name
  yaml_mark_t mark{};                           // where the node starts
};
using NodePtr = std::shared_ptr<Node>;

using Err = Result<Value, std::string>;

std::string position(const yaml_mark_t& m) {
  size_t line = m.line == 0 ? 1 : m.line;
  return "on line " + std::to_string(line) + ", column " + std::to_string(m.column + 1) + ": ";
}

// Drives the libyaml event parser and builds a tree of Node objects recursively. ev_ always holds
// the current event, and every aliasable node is recorded in anchors_ as soon as it starts.
class Parser {
 public:
  // libyaml reads directly from the given buffer, so src must outlive the parser.
  explicit Parser(std::string_view src) {
    yaml_parser_initialize(&p_);
    yaml_parser_set_input_string(&p_, reinterpret_cast<const unsigned char*>(src.data()), src.size());
  }
  // An event is freed only when the last parse call filled one; after a failed parse there is
  // nothing to free.
  ~Parser() {
    if (haveEvent_) yaml_event_delete(&ev_);
    yaml_parser_delete(&p_);
  }
  // Copying is disabled because the object owns libyaml's parser and event state.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The document's root node, or the message of the first error.
  Result<NodePtr, std::string> Document() {
    using R = Result<NodePtr, std::string>;
    if (!next()) return R::Fail(parserError());
    if (ev_.type != YAML_STREAM_START_EVENT) return R::Fail(position(ev_.start_mark) + "missing stream start");
    if (!next()) return R::Fail(parserError());
    // A stream with no document, or anything other than a document after the stream start, stops
    // here.
    if (ev_.type != YAML_DOCUMENT_START_EVENT) return R::Fail(position(ev_.start_mark) + "missing start of document");
    if (!next()) return R::Fail(parserError());
    auto root = node();
    if (!root) return root;
    // After node() returns, ev_ is the node's last event (the scalar, the alias or the closing end
    // event), so one call moves past it.
    if (!next()) return R::Fail(parserError());
    if (ev_.type != YAML_DOCUMENT_END_EVENT) return R::Fail(position(ev_.start_mark) + "missing end of document");
    if (!next()) return R::Fail(parserError());
    // Exactly one document is accepted; a second document fails here.
    if (ev_.type != YAML_STREAM_END_EVENT) return R::Fail(position(ev_.start_mark) + "unexpected extra content after value");
    return root;
  }

 private:
  bool next() {
    // Frees the previous event before ev_ is reused. haveEvent_ stays false after a failure, so a
    // partly filled event is never freed.
    if (haveEvent_) yaml_event_delete(&ev_);
    haveEvent_ = yaml_parser_parse(&p_, &ev_) != 0;
    return haveEvent_;
  }

  // Prefers the problem mark, adding one to the line for scanner errors, and falls back to the
  // context mark. When both lines are 0, only the bare message is returned.
  std::string parserError() const {
    std::string msg = p_.problem ? p_.problem : "unknown error";
    size_t line = 0;
    size_t column = 0;
    if (p_.problem_mark.line != 0) {
      line = p_.problem_mark.line;
      if (p_.error == YAML_SCANNER_ERROR) ++line;
      column = p_.problem_mark.column + 1;
    } else if (p_.context_mark.line != 0) {
      line = p_.context_mark.line;
      column = p_.context_mark.column + 1;
    }
    if (line == 0) return msg;
    return "on line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + msg;
  }

  static std::string longTag(const yaml_char_t* tag) {
    // A missing tag becomes "", meaning none. libyaml has already expanded "!!" shorthand, so
    // "!!int" arrives as the prefix plus "int".
    if (!tag) return "";
    std::string t(reinterpret_cast<const char*>(tag));
    return t;
  }

  // The node starting at the current event.
  Result<NodePtr, std::string> node() {
    using R = Result<NodePtr, std::string>;
    // depth_ bounds the recursion. Failure paths return without lowering it, but every failure
    // ends the whole parse.
    if (++depth_ > 10000) return R::Fail("document nests too deeply");
    auto n = std::make_shared<Node>();
    n->mark = ev_.start_mark;
    const yaml_char_t* anchor = nullptr;
    switch (ev_.type) {
      case YAML_ALIAS_EVENT: {
        std::string name(reinterpret_cast<const char*>(ev_.data.alias.anchor));
        // An alias resolves only to an anchor defined earlier. When a name is reused, the map
        // holds the most recent definition.
        auto it = anchors_.find(name);
        if (it == anchors_.end()) return R::Fail("reference to undefined anchor " + GoQuote(name));
        n->kind = Node::Alias;
        n->target = it->second;
        n->anchorName = name;
        break;
      }
      case YAML_SCALAR_EVENT:
        n->kind = Node::Scalar;
        n->tag = longTag(ev_.data.scalar.tag);
        n->value.assign(reinterpret_cast<const char*>(ev_.data.scalar.value), ev_.data.scalar.length);
        n->plain = ev_.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        anchor = ev_.data.scalar.anchor;
        if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = n;
        break;
      case YAML_SEQUENCE_START_EVENT: {
        n->kind = Node::Sequence;
        n->tag = longTag(ev_.data.sequence_start.tag);
        anchor = ev_.data.sequence_start.anchor;
        // The anchor is registered before the children are read, so an alias inside its own
        // collection resolves to that collection. Converter reports this as an alias referring to
        // itself.
        if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = n;
        // Each pass reads the next event: an end event closes the sequence, and any other event
        // starts a child node.
        while (true) {
          if (!next()) return R::Fail(parserError());
          if (ev_.type == YAML_SEQUENCE_END_EVENT) break;
          auto c = node();
          if (!c) return c;
          n->children.push_back(*c);
        }
        break;
      }
      case YAML_MAPPING_START_EVENT: {
        n->kind = Node::Mapping;
        n->tag = longTag(ev_.data.mapping_start.tag);
        anchor = ev_.data.mapping_start.anchor;
        if (anchor) anchors_[reinterpret_cast<const char*>(anchor)] = n;
        // Children are stored in event order, so keys and values alternate.
        while (true) {
          if (!next()) return R::Fail(parserError());
          if (ev_.type == YAML_MAPPING_END_EVENT) break;
          auto c = node();
          if (!c) return c;
          n->children.push_back(*c);
        }
        break;
      }
      default:
        // Stream and document events inside a node end the parse here.
        return R::Fail(position(ev_.start_mark) + "unexpected event");
    }
    --depth_;
    return n;
  }

  yaml_parser_t p_;
  yaml_event_t ev_{};
  bool haveEvent_ = false;
  int depth_ = 0;
  std::map<std::string, NodePtr> anchors_;
};

// Lookups are exact and case-sensitive, so "True" is a boolean but "tRue" stays a string. The
// empty text maps to null.
const std::map<std::string, int>& specialScalars() {
  // 0 null, 1 true, 2 false, 3 +inf, 4 -inf, 5 nan, 6 merge
  static const std::map<std::string, int> m = {
      {"", 0},      {"~", 0},      {"null", 0},   {"Null", 0},   {"NULL", 0},   {"y", 1},      {"Y", 1},
      {"yes", 1},   {"Yes", 1},    {"YES", 1},    {"on", 1},     {"On", 1},     {"ON", 1},     {"true", 1},
      {"True", 1},  {"TRUE", 1},   {"n", 2},      {"N", 2},      {"no", 2},     {"No", 2},     {"NO", 2},
      {"off", 2},   {"Off", 2},    {"OFF", 2},    {"false", 2},  {"False", 2},  {"FALSE", 2},  {".inf", 3},
      {".Inf", 3},  {".INF", 3},   {"+.inf", 3},  {"+.Inf", 3},  {"+.INF", 3},  {"-.inf", 4},  {"-.Inf", 4},
      {"-.INF", 4}, {".nan", 5},   {".NaN", 5},   {".NAN", 5},   {"<<", 6}};
  return m;
}

// Characters outside 0-9, a-f and A-F score 99, so they fail every base. Empty text fails too. In
// base 8, "17" passes and "18" fails.
bool allDigits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (d >= base) return false;
  }
  return true;
}

// A number in YAML 1.1 notation: decimal (a leading zero stays decimal),
// 0x hexadecimal, 0o octal, "_" separators.
std::optional<Number> yamlNumber(std::string_view in) {
  // Underscores are removed everywhere first, so "1_000" reads as 1000.
  std::string plain;
  for (char c : in) if (c != '_') plain += c;
  // Text containing i, I, n or N skips the general parser, which keeps words such as "inf" or
  // "nan" from reading as numbers.
  if (plain.find_first_of("iInN") == std::string::npos) {
    if (auto n = Number::Parse(plain)) return n;
  }
  std::string_view s = plain;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 0;
  // Only the lowercase prefixes "0x" and "0o" are recognised; any other text that the general
  // parser refused yields nothing.
  if (s.substr(0, 2) == "0x") base = 16;
  else if (s.substr(0, 2) == "0o") base = 8;
  if (base == 0 || !allDigits(s.substr(2), base)) return std::nullopt;
  // Exact through decimal text: accumulate in a number of enough precision.
  Number acc = Number::FromInt64(0, Number::kDefaultPrecision);
  Number b = Number::FromInt64(base, Number::kDefaultPrecision);
  // Folds the digits in base b. For "0x1F", acc goes 0, then 1, then 1*16+15 = 31. "-0o17" gives
  // -15.
  for (char c : s.substr(2)) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
    acc = *acc.Multiply(b);
    acc = *acc.Add(Number::FromInt64(d, Number::kDefaultPrecision));
  }
  return neg ? acc.Negate() : acc;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Timestamps of the forms YAML 1.1 allows, as RFC 3339 text without fractional seconds.
std::optional<std::string> yamlTimestamp(std::string_view s) {
  size_t i = 0;
  // Reads up to maxN digits into out and succeeds only if at least minN were read.
  auto digits = [&](size_t minN, size_t maxN, int& out) {
    size_t start = i;
    out = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < maxN) out = out * 10 + (s[i++] - '0');
    return i - start >= minN;
  };
  int y, mo, d, h = 0, mi = 0, se = 0;
  if (!digits(4, 4, y) || i >= s.size() || s[i++] != '-' || !digits(1, 2, mo) || i >= s.size() || s[i++] != '-' ||
      !digits(1, 2, d)) {
    return std::nullopt;
  }
  auto pad = [](int v, int w) {
    std::string t = std::to_string(v);
    return std::string(static_cast<size_t>(std::max<int>(0, w - static_cast<int>(t.size()))), '0') + t;
  };
  // Month and day are checked against 1..12 and 1..31 only.
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  std::string zone = "Z";
  // Without a time part the result is midnight UTC: "2001-12-14" becomes "2001-12-14T00:00:00Z".
  if (i < s.size()) {
    char sep = s[i++];
    if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
    bool spaced = sep == ' ';
    if (!digits(1, 2, h) || i >= s.size() || s[i++] != ':' || !digits(1, 2, mi) || i >= s.size() || s[i++] != ':' ||
        !digits(1, 2, se)) {
      return std::nullopt;
    }
    // Fractional seconds must have 1 to 9 digits and are dropped from the result.
    if (i < s.size() && s[i] == '.') {
      ++i;
      int ignored;
      if (!digits(1, 9, ignored)) return std::nullopt;
    }
    // The space-separated form takes no zone and must end right after the time, so it reads as
    // UTC.
    if (spaced) {
      if (i != s.size()) return std::nullopt;
    } else {
      if (i < s.size() && s[i] == 'Z') {
        ++i;
      } else {
        // A zone must be exactly the last six characters in the form ±hh:mm. "+00:00" and "-00:00"
        // become "Z". "2001-12-14t21:59:43.10-05:00" gives "2001-12-14T21:59:43-05:00".
        if (i + 6 != s.size() || (s[i] != '+' && s[i] != '-') || s[i + 3] != ':' || !isDigit(s[i + 1]) ||
            !isDigit(s[i + 2]) || !isDigit(s[i + 4]) || !isDigit(s[i + 5])) {
          return std::nullopt;
        }
        std::string z(s.substr(i, 6));
        zone = (z == "+00:00" || z == "-00:00") ? "Z" : z;
        i += 6;
      }
      if (i != s.size()) return std::nullopt;
    }
    // Time fields are range-checked only after the whole text has been read.
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
  }
  return pad(y, 4) + "-" + pad(mo, 2) + "-" + pad(d, 2) + "T" + pad(h, 2) + ":" + pad(mi, 2) + ":" + pad(se, 2) + zone;
}

// Base64 as YAML binary scalars hold it: line breaks and spaces ignored.
bool base64Text(std::string_view s) {
  std::string clean;
  // Spaces, tabs and line breaks are removed before the check. The scalar's value is still
  // returned as written, not decoded.
  for (char c : s) if (c != '\n' && c != '\r' && c != ' ' && c != '\t') clean += c;
  return Base64Decode(clean).has_value();
}

Err scalarValue(const Node& n) {
  const std::string& tag = n.tag;
  auto cannot = [&](const std::string& t) { return Err::Fail("cannot parse " + GoQuote(n.value) + " as " + t); };
  // Quoted and block scalars are strings whatever their tag says.
  if (!n.plain) return Value::StringVal(n.value);
  if (tag.empty() || tag == "!") {
    // The non-specific "!" tag forces a string even for text like "true".
    if (tag == "!") return Value::StringVal(n.value);
    auto it = specialScalars().find(n.value);
    if (it != specialScalars().end()) {
      switch (it->second) {
        case 0: return Value::Null(Type::Dynamic());
        case 1: return Value::True();
        case 2: return Value::False();
        case 3: return Value::NumberVal(Number::Infinity(false));
        case 4: return Value::NumberVal(Number::Infinity(true));
        case 5: return Err::Fail("floating point NaN is not supported");
        default: return Value::StringVal(n.value);
      }
    }
    // Empty text has already matched the null entry above, so the value is non-empty here.
    char c = n.value[0];
    if (isDigit(c) || c == '-' || c == '+' || c == '.') {
      // Timestamps are tried before numbers, so "2001-12-14" stays a string instead of failing as
      // a number. Text that is neither, such as "1.2.3", falls through to a string.
      if (isDigit(c)) {
        if (auto ts = yamlTimestamp(n.value)) return Value::StringVal(*ts);
      }
      if (auto num = yamlNumber(n.value)) return Value::NumberVal(*num);
    }
    return Value::StringVal(n.value);
  }
  // Local tags such as "!foo" lack the prefix, leave t equal to tag, and are refused.
  const std::string t = tag.rfind(kTagPrefix, 0) == 0 ? tag.substr(std::char_traits<char>::length(kTagPrefix)) : tag;
  if (t == tag) return Err::Fail("unsupported tag " + GoQuote(tag));
  if (t == "str" || t == "binary") {
    if (t == "binary" && !base64Text(n.value)) return Err::Fail("cannot parse " + GoQuote(n.value) + " as " + tag + ": not valid base64");
    return Value::StringVal(n.value);
  }
  if (t == "null") return Value::Null(Type::Dynamic());
  if (t == "bool") {
    auto it = specialScalars().find(n.value);
    // Any spelling from the table is accepted, so "!!bool yes" is true.
    if (it != specialScalars().end() && (it->second == 1 || it->second == 2)) return Value::BoolVal(it->second == 1);
    return cannot(tag);
  }
  if (t == "int" || t == "float") {
    auto it = specialScalars().find(n.value);
    // Infinities are accepted only under float; "!!int .inf" fails. Both tags accept any number
    // that yamlNumber reads, so "!!float 1" is 1.
    if (t == "float" && it != specialScalars().end() && (it->second == 3 || it->second == 4)) {
      return Value::NumberVal(Number::Infinity(it->second == 4));
    }
    if (t == "float" && it != specialScalars().end() && it->second == 5) return Err::Fail("floating point NaN is not supported");
    if (auto num = yamlNumber(n.value)) {
      return Value::NumberVal(*num);
    }
    return cannot(tag);
  }
  if (t == "timestamp") {
    if (auto ts = yamlTimestamp(n.value)) return Value::StringVal(*ts);
    return cannot(tag);
  }
  if (t == "seq" || t == "map" || t == "set" || t == "merge" || t == "value" || t == "yaml" || t == "omap" ||
      t == "pairs") {
    return Err::Fail("can't interpret scalar as " + tag);
  }
  return Err::Fail("unsupported tag " + GoQuote(tag));
}

// Turns a Node tree into values. An alias is converted once and then reused. memo_ keeps each
// converted node with the number of values it expanded to, and active_ holds the collections still
// being converted so that cycles are caught.
class Converter {
 public:
  // The value of a node. An alias reuses its anchor's value; every use still
  // counts its full size, so a document that expands to more than a million
  // values (nested aliases multiply) is refused instead of being spelled out.
  Err value(const NodePtr& n) {
    constexpr size_t kMaxExpanded = 1000000;
    const Node* node = n->kind == Node::Alias ? n->target.get() : n.get();
    if (n->kind == Node::Alias) {
      // An alias to a collection that is still being converted, as in "&a [*a]", would never
      // finish.
      if (active_.count(node)) return Err::Fail("alias " + GoQuote(n->anchorName) + " refers to itself");
      if (auto it = memo_.find(node); it != memo_.end()) {
        // A reused value still adds its full size. For example, an anchored list of 3 scalars
        // counts 4, and each alias of it adds 4 more.
        expanded_ += it->second.second;
        if (expanded_ > kMaxExpanded) return Err::Fail("document expands to too many values");
        return it->second.first;
      }
    }
    const size_t before = expanded_;
    if (++expanded_ > kMaxExpanded) return Err::Fail("document expands to too many values");
    auto r = convert(*node);
    // Only successes are memoised, together with the count this node added, including itself.
    if (r) memo_[node] = {*r, expanded_ - before};
    return r;
  }

 private:
  Err convert(const Node& node) {
    switch (node.kind) {
      case Node::Scalar:
        return scalarValue(node);
      case Node::Sequence: {
        // A sequence becomes a tuple, so its elements may have different types.
        if (!node.tag.empty() && node.tag != std::string(kTagPrefix) + "seq") {
          return Err::Fail("can't interpret sequence as " + node.tag);
        }
        active_.insert(&node);
        std::vector<Value> out;
        for (const auto& c : node.children) {
          auto v = value(c);
          // On failure the node stays in active_, but the whole conversion is abandoned.
          if (!v) return v;
          out.push_back(*v);
        }
        active_.erase(&node);
        return Value::TupleVal(std::move(out));
      }
      case Node::Mapping: {
        if (!node.tag.empty() && node.tag != std::string(kTagPrefix) + "map") {
          return Err::Fail("can't interpret mapping as " + node.tag);
        }
        active_.insert(&node);
        // Keys are kept sorted, and a repeated key keeps the value assigned last.
        std::map<std::string, Value> attrs;
        auto r = mapping(node, attrs);
        active_.erase(&node);
        if (!r.empty()) return Err::Fail(r);
        std::vector<ValueEntry> entries(attrs.begin(), attrs.end());
        return Value::ObjectVal(std::move(entries));
      }
      default:
        return Err::Fail("unexpected node");
    }
  }

  std::string mapping(const Node& node, std::map<std::string, Value>& attrs) {
    // Entries are applied in order, so whichever of a merged key and an explicit key comes later
    // wins.
    for (size_t i = 0; i + 1 < node.children.size(); i += 2) {
      const Node& keyNode = node.children[i]->kind == Node::Alias ? *node.children[i]->target : *node.children[i];
      if (keyNode.kind != Node::Scalar) return "only strings are allowed as mapping keys";
      if (keyNode.plain && keyNode.tag.empty() && keyNode.value == "<<") {
        const NodePtr& v = node.children[i + 1];
        const Node& target = v->kind == Node::Alias ? *v->target : *v;
        std::vector<const Node*> sources;
        // Only a single mapping is merged. Any other value, such as a sequence, goes to the error
        // below.
        if (target.kind == Node::Mapping) sources.push_back(&target);
        for (const Node* s : sources) {
          std::string e = mapping(*s, attrs);
          if (!e.empty()) return e;
        }
        if (sources.empty()) {
          // The value is converted only to name its type in the message. If converting it fails,
          // that error is returned instead.
          auto merged = value(v);
          if (!merged) return merged.error();
          return position(keyNode.mark) + "cannot merge " + merged->type().FriendlyName() + " into mapping";
        }
        continue;
      }
      // Keys resolve like plain values and are then converted to strings, so a key 1 is stored as
      // "1". Null keys such as "~" are refused.
      auto k = scalarValue(keyNode);
      if (!k) return k.error();
      if (k->IsNull()) return "mapping key cannot be null";
      auto ks = Convert(*k, Type::String());
      if (!ks) return "only strings are allowed as mapping keys";
      auto v = value(node.children[i + 1]);
      if (!v) return v.error();
      attrs[std::string(ks->AsString())] = *v;
    }
    return "";
  }

  size_t expanded_ = 0;
  std::set<const Node*> active_;
  std::map<const Node*, std::pair<Value, size_t>> memo_;
};

Function yamldecodeFunction() {
  FunctionSpec s;
  s.params.push_back(Param("src", Type::String()));
  // The result type depends on the document's contents, so the type rule parses and converts the
  // whole text. An unknown source gives a dynamic type.
  s.type_rule = [](const FunctionArgs& a) -> TypeResult {
    if (!a[0].IsKnown()) return Type::Dynamic();
    Parser p(a[0].AsString());
    auto root = p.Document();
    if (!root) return TypeResult::Fail(FunctionError::Call(root.error()));
    Converter c;
    auto v = c.value(*root);
    if (!v) return TypeResult::Fail(FunctionError::Call(v.error()));
    return v->type();
  };
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    Parser p(a[0].AsString());
    auto root = p.Document();
    if (!root) return CallError(root.error());
    Converter c;
    auto v = c.value(*root);
    if (!v) return CallError(v.error());
    // A document that is only null reads as an unknown value, as the reference's does.
    if (v->IsNull()) return Value::DynamicVal();
    return *v;
  };
  return Function(std::move(s));
}

// ---- Encoding --------------------------------------------------------------

int appendOutput(void* data, unsigned char* buffer, size_t size) {
  auto* out = static_cast<std::string*>(data);
  out->append(reinterpret_cast<const char*>(buffer), size);
  return out->size() <= kMaxResultBytes ? 1 : 0;
}

class Emitter {
 public:
  Emitter() {
    yaml_emitter_initialize(&e_);
    yaml_emitter_set_output(&e_, appendOutput, &out_);
    yaml_emitter_set_width(&e_, 80);
    yaml_emitter_set_indent(&e_, 2);
    // Unicode output keeps non-ASCII characters as they are instead of escaping them.
    yaml_emitter_set_unicode(&e_, 1);
  }
  ~Emitter() { yaml_emitter_delete(&e_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  Result<std::string, std::string> Encode(const Value& v) {
    using R = Result<std::string, std::string>;
    yaml_event_t ev;
    yaml_stream_start_event_initialize(&ev, YAML_UTF8_ENCODING);
    if (!emit(ev)) return R::Fail(error());
    // The last argument marks the document start implicit, so no "---" is written.
    yaml_document_start_event_initialize(&ev, nullptr, nullptr, nullptr, 1);
    if (!emit(ev)) return R::Fail(error());
    if (!value(v)) return R::Fail(error());
    yaml_document_end_event_initialize(&ev, 1);
    if (!emit(ev)) return R::Fail(error());
    yaml_stream_end_event_initialize(&ev);
    if (!emit(ev)) return R::Fail(error());
    // A bare number, bool or null document is closed with an explicit end
    // marker, as the reference's emitter writes it.
    const bool openEnded = v.IsNull() || v.type().IsNumber() || v.type().IsBool();
    // The trailing marker is made to match the value's kind. For a string, a final "\n...\n" is
    // cut by four bytes to leave "\n". For a number, bool or null without the marker, "...\n" is
    // appended.
    const bool marked = out_.size() >= 5 && out_.compare(out_.size() - 5, 5, "\n...\n") == 0;
    if (openEnded && !marked) out_ += "...\n";
    if (!openEnded && marked) out_.resize(out_.size() - 4);
    return out_;
  }

 private:
  bool emit(yaml_event_t& ev) { return yaml_emitter_emit(&e_, &ev) != 0; }
  std::string error() const {
    if (out_.size() > kMaxResultBytes) return TooLargeMessage();
    return e_.problem ? e_.problem : "cannot encode value as YAML";
  }

  bool scalar(std::string_view text, yaml_scalar_style_t style) {
    yaml_event_t ev;
    yaml_scalar_event_initialize(&ev, nullptr, nullptr, reinterpret_cast<const yaml_char_t*>(text.data()),
                                 static_cast<int>(text.size()), 1, 1, style);
    return emit(ev);
  }

  bool value(const Value& v) {
    const Type& t = v.type();
    if (v.IsNull()) return scalar("null", YAML_PLAIN_SCALAR_STYLE);
    if (t.IsString()) {
      std::string_view s = v.AsString();
      // Strings with a line break use the literal block style; all others are double-quoted.
      return scalar(s, s.find('\n') != std::string_view::npos ? YAML_LITERAL_SCALAR_STYLE : YAML_DOUBLE_QUOTED_SCALAR_STYLE);
    }
    if (t.IsNumber()) {
      return scalar(v.AsNumber().ToString(), YAML_PLAIN_SCALAR_STYLE);
    }
    if (t.IsBool()) return scalar(v.AsBool() ? "true" : "false", YAML_PLAIN_SCALAR_STYLE);
    yaml_event_t ev;
    // Lists, sets and tuples become block sequences. Every other non-scalar type is written as a
    // block mapping with double-quoted keys.
    if (t.IsList() || t.IsSet() || t.IsTuple()) {
      yaml_sequence_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
      if (!emit(ev)) return false;
      for (const Value& e : v.Elements()) {
        if (!value(e)) return false;
      }
      yaml_sequence_end_event_initialize(&ev);
      return emit(ev);
    }
    yaml_mapping_start_event_initialize(&ev, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    if (!emit(ev)) return false;
    for (const ValueEntry& e : v.Entries()) {
      if (!scalar(e.first, YAML_DOUBLE_QUOTED_SCALAR_STYLE) || !value(e.second)) return false;
    }
    yaml_mapping_end_event_initialize(&ev);
    return emit(ev);
  }

  yaml_emitter_t e_;
  std::string out_;
};

Function yamlencodeFunction() {
  FunctionSpec s;
  s.params.push_back(Param("value", Type::Dynamic(), kAllowNull | kAllowDynamic));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // Any unknown part anywhere inside the value blocks encoding, so the result is an unknown
    // string.
    if (!a[0].IsWhollyKnown()) return Value::Unknown(Type::String());
    Emitter e;
    auto r = e.Encode(a[0]);
    if (!r) return CallError(r.error());
    return Value::StringVal(*r);
  };
  return Function(std::move(s));
}

}  // namespace

// Registers both functions by name and replaces any earlier entries with the same names.
void AddBaseYamlFunctions(FunctionMap& f) {
  f["yamldecode"] = yamldecodeFunction();
  f["yamlencode"] = yamlencodeFunction();
}

}  // namespace cw::hclfuncs
