// The oracle's JSON encodings of types and values, and its variable-entry input format.
#include "value_json.h"

#include "hcl/value/convert.h"
#include "hcl/value/json.h"
#include "hcl/value/json_internal.h"
#include "oracle_json.h"

namespace hcltool {

namespace jsi = cw::hcl::json_internal;
using cw::hcl::Result;
using cw::hcl::Type;
using cw::hcl::Value;

void AppendTypeJson(std::string& out, const Type& t) { jsi::AppendType(out, t); }

// The message goes to a local first and is copied out only on failure and only when a pointer was
// given, so passing null for error is allowed.
bool AppendValueJson(std::string& out, const Value& v, std::string* error) {
  std::string err;
  if (jsi::AppendValue(out, v, v.type(), err)) return true;
  if (error) *error = err;
  return false;
}

namespace {

// Marks strings that stand for numbers in documents from ParseJsonPreservingNumbers; writeJson
// drops this byte and writes the rest unquoted.
constexpr char kNumberTag = '\x01';

// Writes an nlohmann document back as JSON text, numbers tagged by
// ParseJsonPreservingNumbers written as their original text.
void writeJson(std::string& out, const nlohmann::json& j, int depth) {
  // Nesting deeper than 1000 levels is written as null, which bounds the recursion.
  if (depth > 1000) {
    out += "null";
    return;
  }
  switch (j.type()) {
    case nlohmann::json::value_t::null: out += "null"; return;
    case nlohmann::json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); return;
    case nlohmann::json::value_t::number_float: out += j.dump(); return;
    case nlohmann::json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      // A string made of the tag byte followed by "-0" is written as the bare number -0; any other
      // string is escaped and quoted normally.
      if (!s.empty() && s[0] == kNumberTag) {
        out.append(s, 1, std::string::npos);
      } else {
        jsi::AppendString(out, s);
      }
      return;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : j) {
        if (!first) out.push_back(',');
        first = false;
        writeJson(out, e, depth + 1);
      }
      out.push_back(']');
      return;
    }
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      // Members are written in the nlohmann object's iteration order.
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        jsi::AppendString(out, it.key());
        out.push_back(':');
        writeJson(out, it.value(), depth + 1);
      }
      out.push_back('}');
      return;
    }
    default: out += "null"; return;
  }
}

// Resolves the type first: an explicit "type" wins, otherwise it is implied from "value",
// otherwise it stays default-constructed. Then "unknown" true gives an unknown of that type, a
// missing "value" gives a null, and anything else is read against the type. For example,
// {"type":"string"} yields a null string.
Result<Value, std::string> entryFromNode(const jsi::Node& entry) {
  using R = Result<Value, std::string>;
  if (entry.kind != jsi::Node::Kind::Object) return R::Fail("entry must be a JSON object");
  const jsi::Node* value = entry.Find("value");
  const jsi::Node* type = entry.Find("type");
  const jsi::Node* unknown = entry.Find("unknown");
  Type t;
  if (type) {
    auto parsed = jsi::TypeFromNode(*type, 0);
    if (!parsed.ok()) return R::Fail(parsed.error());
    t = *parsed;
  } else if (value) {
    t = jsi::ImpliedType(*value, 0);
  }
  // "unknown" counts only when it is the JSON boolean true. A string "true" or any other kind is
  // ignored, and the entry is read as known.
  if (unknown && unknown->kind == jsi::Node::Kind::Bool && unknown->boolean) return Value::Unknown(t);
  if (!value) return Value::Null(t);
  auto v = jsi::ValueFromNode(*value, t, 0);
  if (!v.ok()) return R::Fail(v.error().message);
  return std::move(v).value();
}

// An nlohmann document from the value system's JSON tree; numbers become
// tagged strings holding their text.
nlohmann::json toTaggedJson(const jsi::Node& n) {
  switch (n.kind) {
    case jsi::Node::Kind::Null: return nullptr;
    case jsi::Node::Kind::Bool: return n.boolean;
    // The number's text is kept verbatim behind the tag byte, so text such as "-0" or "1e400"
    // reaches writeJson unchanged.
    case jsi::Node::Kind::Number: return std::string(1, kNumberTag) + n.text;
    case jsi::Node::Kind::String: return n.text;
    case jsi::Node::Kind::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& item : n.items) out.push_back(toTaggedJson(item));
      return out;
    }
    case jsi::Node::Kind::Object: {
      nlohmann::json out = nlohmann::json::object();
      // Assigning by key means a name repeated in the source keeps only its last value. The
      // default nlohmann object also keeps its keys sorted, not in document order.
      for (const auto& m : n.members) out[m.first] = toTaggedJson(m.second);
      return out;
    }
  }
  return nullptr;
}

}  // namespace

// The nlohmann document is turned back into text and then read by the type parser; tagged numbers
// regain their original text on the way.
Result<Type, std::string> ParseTypeJson(const nlohmann::json& j) {
  std::string text;
  writeJson(text, j, 0);
  return cw::hcl::TypeFromJSON(text);
}

// This is the same round trip as ParseTypeJson: writeJson rebuilds the text, and ParseVarEntryText
// then reads it.
Result<Value, std::string> ParseVarEntry(const nlohmann::json& entry) {
  std::string text;
  writeJson(text, entry, 0);
  return ParseVarEntryText(text);
}

std::optional<nlohmann::json> ParseJsonPreservingNumbers(const std::string& text, std::string* error) {
  // The value system's reader keeps each number's text; a generic reader
  // would read the integer -0 as 0.
  auto n = jsi::Parse(text);
  // The message reaches the caller only when error is non-null.
  if (!n.ok()) {
    if (error) *error = n.error();
    return std::nullopt;
  }
  return toTaggedJson(*n);
}

Result<Value, std::string> ParseVarEntryText(std::string_view entry_json) {
  auto n = jsi::Parse(entry_json);
  if (!n.ok()) return Result<Value, std::string>::Fail(n.error());
  return entryFromNode(*n);
}

Result<std::vector<std::pair<std::string, Value>>, std::string> ParseVarsText(std::string_view vars_json) {
  using R = Result<std::vector<std::pair<std::string, Value>>, std::string>;
  auto n = jsi::Parse(vars_json);
  if (!n.ok()) return R::Fail(n.error());
  if (n->kind != jsi::Node::Kind::Object) return R::Fail("variables must be a JSON object");
  std::vector<std::pair<std::string, Value>> out;
  // Entries are read in member order, and the first bad entry stops the whole read. Its name
  // prefixes the message, as in variable "x": followed by the entry's error.
  for (const auto& [name, entry] : n->members) {
    auto v = entryFromNode(entry);
    if (!v.ok()) return R::Fail("variable \"" + name + "\": " + v.error());
    out.emplace_back(name, std::move(v).value());
  }
  return out;
}

// Returns 2 for unusable input before touching out. Once the input is usable it always returns 0,
// and a failed conversion is reported in the output's "error" field instead.
int ConvertEntryJson(std::string_view input, std::string& out, std::string& error) {
  auto doc = jsi::Parse(input);
  if (!doc.ok() || doc->kind != jsi::Node::Kind::Object) {
    error = "convert input: " + (doc.ok() ? std::string("not a JSON object") : doc.error());
    return 2;
  }
  const jsi::Node* to = doc->Find("to");
  if (!to) {
    error = "convert input: missing \"to\"";
    return 2;
  }
  auto target = jsi::TypeFromNode(*to, 0);
  if (!target.ok()) {
    error = "convert target type: " + target.error();
    return 2;
  }
  // The whole document doubles as the entry, so "value", "type" and "unknown" sit beside "to" in
  // the same object.
  auto in = entryFromNode(*doc);
  if (!in.ok()) {
    error = "convert input: " + in.error();
    return 2;
  }
  // out is cleared only after validation succeeds, so when 2 is returned its earlier content is
  // left untouched.
  out.clear();
  auto converted = cw::hcl::Convert(*in, *target);
  if (!converted.ok()) {
    out += "{\"value\":null,\"type\":null,\"known\":false,\"error\":";
    AppendJsonString(out, converted.error().message);
    out += "}\n";
    return 0;
  }
  const Value& v = *converted;
  // Only wholly known results are encoded. A partly unknown result keeps value null with known
  // false, but its type is still written.
  const bool known = v.IsWhollyKnown();
  std::string value = "null";
  std::string marshalError;
  if (known) {
    std::string encoded;
    if (AppendValueJson(encoded, v, &marshalError)) value = std::move(encoded);
  }
  out += "{\"value\":" + value + ",\"type\":";
  AppendTypeJson(out, v.type());
  out += known ? ",\"known\":true,\"error\":" : ",\"known\":false,\"error\":";
  // An encoding failure leaves value null while known stays true, and its message goes into
  // "error" prefixed with "marshal: ".
  if (marshalError.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, "marshal: " + marshalError);
  }
  out += "}\n";
  return 0;
}

}  // namespace hcltool
