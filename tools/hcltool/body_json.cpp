// Schema input and the output of the `content` and `decodeattrs` subcommands, in the oracle's byte form.
#include "body_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hcl/value/convert.h"
#include "eval_testfuncs.h"
#include "oracle_json.h"
#include "value_json.h"

namespace hcltool {

namespace {

using cw::hcl::Body;
using cw::hcl::BodyContent;
using cw::hcl::Diagnostic;
using cw::hcl::Diagnostics;

// Go's decoder leaves a field at its zero value when the key is missing or null.
bool readString(const nlohmann::json& obj, const char* key, std::string& out, std::string* error) {
  // A missing or null key leaves `out` unchanged and counts as success.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) {
    if (error) *error = std::string("schema: \"") + key + "\" must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// The depth cap bounds recursion through nested "body" schemas. Going past 200 levels reports the
// same message as a non-object.
bool readSchema(const nlohmann::json& j, SchemaTree& out, int depth, std::string* error) {
  // A null schema means an empty schema.
  if (j.is_null()) return true;
  if (!j.is_object() || depth > 200) {
    if (error) *error = "schema: a schema must be an object";
    return false;
  }
  // Returns null for a missing key and for a null value alike, so both count as absent.
  auto list = [&](const char* key) -> const nlohmann::json* {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
  };
  if (const nlohmann::json* attrs = list("attributes")) {
    if (!attrs->is_array()) {
      if (error) *error = "schema: \"attributes\" must be an array";
      return false;
    }
    for (const nlohmann::json& a : *attrs) {
      cw::hcl::AttributeSchema s;
      // A null entry still adds a default attribute schema, keeping positions in the list.
      if (!a.is_null()) {
        if (!a.is_object() || !readString(a, "name", s.name, error)) {
          // A more specific message from readString is kept. The generic one fills only an empty
          // message, which relies on ParseSchemaJson clearing it first.
          if (error && error->empty()) *error = "schema: an attribute must be an object";
          return false;
        }
        auto req = a.find("required");
        if (req != a.end() && !req->is_null()) {
          if (!req->is_boolean()) {
            if (error) *error = "schema: \"required\" must be a bool";
            return false;
          }
          s.required = req->get<bool>();
        }
      }
      out.schema.attributes.push_back(std::move(s));
    }
  }
  if (const nlohmann::json* blocks = list("blocks")) {
    if (!blocks->is_array()) {
      if (error) *error = "schema: \"blocks\" must be an array";
      return false;
    }
    for (const nlohmann::json& b : *blocks) {
      cw::hcl::BlockHeaderSchema s;
      // Stays null when the block has no body schema. block_bodies runs parallel to schema.blocks
      // by index, so both are pushed together below.
      std::unique_ptr<SchemaTree> nested;
      if (!b.is_null()) {
        if (!b.is_object() || !readString(b, "type", s.type, error)) {
          if (error && error->empty()) *error = "schema: a block must be an object";
          return false;
        }
        auto labels = b.find("labels");
        if (labels != b.end() && !labels->is_null()) {
          if (!labels->is_array()) {
            if (error) *error = "schema: \"labels\" must be an array";
            return false;
          }
          for (const nlohmann::json& l : *labels) {
            if (!l.is_string() && !l.is_null()) {
              if (error) *error = "schema: a label name must be a string";
              return false;
            }
            // A null label name becomes an empty name.
            s.label_names.push_back(l.is_null() ? "" : l.get<std::string>());
          }
        }
        auto body = b.find("body");
        if (body != b.end() && !body->is_null()) {
          nested = std::make_unique<SchemaTree>();
          if (!readSchema(*body, *nested, depth + 1, error)) return false;
        }
      }
      out.schema.blocks.push_back(std::move(s));
      out.block_bodies.push_back(std::move(nested));
    }
  }
  return true;
}

// Declared ahead because appendBody and appendContent call each other for nested block bodies.
void appendContent(std::string& out, const BodyContent& c, const SchemaTree& schema, bool partial,
                   Diagnostics& diags);

void appendBody(std::string& out, const Body& body, const SchemaTree& schema, bool partial,
                Diagnostics& diags) {
  // Chooses PartialContent or Content. Either way its diagnostics join the shared list before the
  // content is printed.
  if (partial) {
    cw::hcl::PartialContentResult r = body.PartialContent(schema.schema);
    diags.Append(std::move(r.diags));
    appendContent(out, r.content, schema, partial, diags);
  } else {
    cw::hcl::ContentResult r = body.Content(schema.schema);
    diags.Append(std::move(r.diags));
    appendContent(out, r.content, schema, partial, diags);
  }
}

void appendContent(std::string& out, const BodyContent& c, const SchemaTree& schema, bool partial,
                   Diagnostics& diags) {
  // Keys are written in a fixed order, and `first` decides where commas go.
  out += "{\"attributes\":[";
  bool first = true;
  for (const cw::hcl::Attribute& a : c.attributes) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    AppendJsonString(out, a.name);
    out += ",\"name_range\":";
    AppendRange(out, a.name_range);
    out += ",\"range\":";
    AppendRange(out, a.range);
    out += ",\"expr_range\":";
    AppendRange(out, a.expr.GetRange());
    out += '}';
  }
  out += "],\"blocks\":[";
  first = true;
  for (const cw::hcl::Block& b : c.blocks) {
    if (!first) out += ',';
    first = false;
    out += "{\"type\":";
    AppendJsonString(out, b.type);
    out += ",\"labels\":[";
    for (size_t i = 0; i < b.labels.size(); ++i) {
      if (i) out += ',';
      AppendJsonString(out, b.labels[i]);
    }
    out += "],\"type_range\":";
    AppendRange(out, b.type_range);
    out += ",\"label_ranges\":[";
    for (size_t i = 0; i < b.label_ranges.size(); ++i) {
      if (i) out += ',';
      AppendRange(out, b.label_ranges[i]);
    }
    out += "],\"def_range\":";
    AppendRange(out, b.def_range);
    out += ",\"body\":";
    // The oracle reads the body once per schema entry of the block's type
    // that has a nested schema, keeping every reading's diagnostics and
    // printing the last reading.
    std::string nestedJson = "null";
    // For example, two schema entries of type "x" that both have nested schemas read the body
    // twice. Diagnostics from both readings are kept, but only the second is printed. With no
    // matching entry, or a block without a body, "null" stays.
    for (size_t i = 0; i < schema.schema.blocks.size(); ++i) {
      if (schema.schema.blocks[i].type != b.type || !schema.block_bodies[i] || !b.body) continue;
      // Clearing means only the last reading's JSON remains.
      nestedJson.clear();
      appendBody(nestedJson, *b.body, *schema.block_bodies[i], partial, diags);
    }
    out += nestedJson;
    out += '}';
  }
  out += "],\"missing_item_range\":";
  AppendRange(out, c.missing_item_range);
  out += '}';
}

// Works on a copy, so the caller's diagnostics keep their order.
void appendSorted(std::string& out, const Diagnostics& diags) {
  std::vector<Diagnostic> sorted = diags.items();
  SortBodyDiagnostics(sorted);
  out += '[';
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i) out += ',';
    AppendDiagnostic(out, sorted[i]);
  }
  out += ']';
}

}  // namespace

std::optional<SchemaTree> ParseSchemaJson(std::string_view text, std::string* error) {
  // Parses without exceptions, so malformed text becomes a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    if (error) *error = "schema: not a JSON document";
    return std::nullopt;
  }
  SchemaTree tree;
  // Cleared so that readSchema's generic messages, which write only into an empty message, can
  // take effect.
  if (error) error->clear();
  if (!readSchema(j, tree, 0, error)) return std::nullopt;
  return tree;
}

void SortBodyDiagnostics(std::vector<Diagnostic>& diags) {
  // Diagnostics without a subject sort first under key -1. The stable sort keeps entries with the
  // same start byte in the order they were added.
  std::stable_sort(diags.begin(), diags.end(), [](const Diagnostic& a, const Diagnostic& b) {
    int64_t ka = a.subject ? a.subject->start.byte : -1;
    int64_t kb = b.subject ? b.subject->start.byte : -1;
    return ka < kb;
  });
}

std::string ContentToOracleJson(const Body& body, const Diagnostics& parse_diags,
                                const SchemaTree& schema, bool partial) {
  // Parse diagnostics are printed in their own order; only the content diagnostics are sorted.
  std::string out = "{\"parse_diagnostics\":";
  AppendDiagnostics(out, parse_diags);
  out += ",\"content\":";
  Diagnostics diags;
  appendBody(out, body, schema, partial, diags);
  out += ",\"diagnostics\":";
  appendSorted(out, diags);
  out += "}\n";
  return out;
}

void AddDecodeFunctions(cw::hcl::EvalContext& ctx) { AddTestFunctions(ctx); }

std::string DecodeAttrsToOracleJson(const Body& body, const Diagnostics& parse_diags,
                                    const cw::hcl::Type& type, const cw::hcl::EvalContext& ctx) {
  std::string out = "{\"parse_diagnostics\":";
  AppendDiagnostics(out, parse_diags);
  out += ",\"attributes\":[";
  // The attribute-level diagnostics from JustAttributes are printed, sorted, after every
  // attribute.
  cw::hcl::AttributesResult attrs = body.JustAttributes();
  bool first = true;
  for (const cw::hcl::Attribute& a : attrs.attributes) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    AppendJsonString(out, a.name);
    // Each attribute is evaluated on its own, with the variables and functions in ctx.
    cw::hcl::EvalResult r = a.expr.Value(&ctx);
    cw::hcl::Value value = std::move(r.value);
    // A value whose evaluation failed is not converted (no second
    // diagnostic about the same mistake) and decodes to nothing.
    auto converted = r.diags.HasErrors() ? cw::hcl::ValueResult(cw::hcl::Value::DynamicVal())
                                         : cw::hcl::Convert(value, type);
    if (converted) {
      value = std::move(*converted);
    } else {
      // The subject is where the expression starts and the context is the whole expression.
      Diagnostic d;
      d.summary = "Unsuitable value type";
      d.detail = "Unsuitable value: " + converted.error().message;
      d.subject = a.expr.StartRange();
      d.context = a.expr.GetRange();
      r.diags.Add(std::move(d));
      // A failed conversion leaves an unknown value, which is printed as null.
      value = cw::hcl::Value::DynamicVal();
    }
    out += ",\"value\":";
    std::string v;
    // Only a wholly known value that AppendValueJson can write is printed; anything else becomes
    // null, and a partly written `v` is dropped.
    if (value.IsWhollyKnown() && AppendValueJson(v, value)) {
      out += v;
    } else {
      out += "null";
    }
    out += ",\"diagnostics\":";
    // Each attribute's diagnostics stay in evaluation order: evaluation first, then any conversion
    // failure.
    AppendDiagnostics(out, r.diags);
    out += '}';
  }
  out += "],\"diagnostics\":";
  appendSorted(out, attrs.diags);
  out += "}\n";
  return out;
}

}  // namespace hcltool
