// Writing content and decodeattrs documents in the oracle's byte format.
#include "oracle_documents.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hcl/value/convert.h"
#include "oracle_json.h"
#include "value_json.h"

namespace cw::hcl::json::testing {

namespace {

using hcltool::AppendDiagnostics;
using hcltool::AppendJsonString;
using hcltool::AppendRange;

// Builds the tree recursively from the oracle's schema JSON. A non-object gives an empty tree.
// Missing keys default to an empty array, name "" and required false. block_bodies stays parallel
// to schema.blocks, with one entry pushed per block. For example,
// {"blocks":[{"type":"a"},{"type":"b","body":{}}]} gives block_bodies {null, empty tree}.
std::unique_ptr<SchemaTree> schemaFrom(const nlohmann::json& j) {
  auto tree = std::make_unique<SchemaTree>();
  if (!j.is_object()) return tree;
  for (const auto& a : j.value("attributes", nlohmann::json::array()))
    tree->schema.attributes.push_back({a.value("name", ""), a.value("required", false)});
  for (const auto& b : j.value("blocks", nlohmann::json::array())) {
    BlockHeaderSchema h{b.value("type", ""), {}};
    for (const auto& l : b.value("labels", nlohmann::json::array())) h.label_names.push_back(l);
    tree->schema.blocks.push_back(std::move(h));
    // A block whose "body" is absent or not an object gets a null entry. It is still pushed, so
    // index i of block_bodies keeps matching index i of schema.blocks, which bodySchemaFor depends
    // on.
    tree->block_bodies.push_back(b.contains("body") && b["body"].is_object() ? schemaFrom(b["body"])
                                                                            : nullptr);
  }
  return tree;
}

// The nested schema of the last block entry of `type` (the schema's blocks form a map).
const SchemaTree* bodySchemaFor(const SchemaTree& s, std::string_view type) {
  // Scanning from the end lets a later entry of the same type win. With entries x (body A), y, x
  // (body B), type x yields B. An unknown type, or a matching entry with no body, yields null.
  for (size_t i = s.schema.blocks.size(); i-- > 0;)
    if (s.schema.blocks[i].type == type) return s.block_bodies[i].get();
  return nullptr;
}

// Appends one content object and recurses into nested bodies. The reading diagnostics of this
// level and of every nested level it visits are pushed onto diags in visiting order, unsorted; the
// caller sorts them.
void appendContent(std::string& out, const Body& body, const SchemaTree& schema, bool partial,
                   std::vector<Diagnostic>& diags) {
  BodyContent content;
  if (partial) {
    PartialContentResult r = body.PartialContent(schema.schema);
    content = std::move(r.content);
    diags.insert(diags.end(), r.diags.begin(), r.diags.end());
  } else {
    ContentResult r = body.Content(schema.schema);
    content = std::move(r.content);
    diags.insert(diags.end(), r.diags.begin(), r.diags.end());
  }
  out += "{\"attributes\":[";
  bool first = true;
  for (const Attribute& a : content.attributes) {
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
  for (const Block& b : content.blocks) {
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
    // A nested body is read only when the schema holds a nested schema for the block's type.
    // Otherwise "null" is written and no diagnostics are produced for that body.
    if (const SchemaTree* nested = bodySchemaFor(schema, b.type)) {
      appendContent(out, *b.body, *nested, partial, diags);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += "],\"missing_item_range\":";
  AppendRange(out, content.missing_item_range);
  out += '}';
}

// Diagnostics without a subject sort as byte -1, so they come first. The stable sort keeps ties in
// their incoming order, so an outer level's diagnostics stay before nested ones at the same byte.
// For example, subjects at 10, none and 4 come out as none, 4, 10.
void appendSorted(std::string& out, std::vector<Diagnostic> diags) {
  std::stable_sort(diags.begin(), diags.end(), [](const Diagnostic& a, const Diagnostic& b) {
    const int64_t x = a.subject ? a.subject->start.byte : -1;
    const int64_t y = b.subject ? b.subject->start.byte : -1;
    return x < y;
  });
  Diagnostics list;
  for (Diagnostic& d : diags) list.Add(std::move(d));
  AppendDiagnostics(out, list);
}

}  // namespace

std::optional<SchemaTree> ParseSchema(const std::string& text) {
  // Parsing with exceptions disabled turns bad JSON into a discarded value instead of a throw.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // The built tree is moved out of the heap allocation that schemaFrom returns.
  return std::move(*schemaFrom(j));
}

std::string ContentDocument(const File& file, const SchemaTree& schema, bool partial) {
  std::string out = "{\"parse_diagnostics\":";
  // Parse diagnostics keep the parser's own order; only the reading diagnostics below are sorted.
  AppendDiagnostics(out, file.diags);
  out += ",\"content\":";
  std::vector<Diagnostic> diags;
  appendContent(out, *file.body, schema, partial, diags);
  out += ",\"diagnostics\":";
  appendSorted(out, std::move(diags));
  out += "}\n";
  return out;
}

std::string DecodeAttrsDocument(const File& file, const Type& type, const EvalContext& ctx) {
  std::string out = "{\"parse_diagnostics\":";
  AppendDiagnostics(out, file.diags);
  out += ",\"attributes\":[";
  // The attributes come only from JustAttributes, so blocks in the body are not written here; any
  // complaint JustAttributes has about them lands in attrs.diags.
  AttributesResult attrs = file.body->JustAttributes();
  bool first = true;
  for (const Attribute& a : attrs.attributes) {
    if (!first) out += ',';
    first = false;
    EvalResult r = a.expr.Value(&ctx);
    ValueResult converted = Convert(r.value, type);
    if (!converted.ok()) {
      // A failed conversion is reported among that attribute's own diagnostics. Its subject is the
      // expression's start range and its context is the whole expression range.
      r.diags.Add(Diagnostic{Severity::Error, "Unsuitable value type",
                             "Unsuitable value: " + converted.error().message, a.expr.StartRange(),
                             a.expr.GetRange()});
    }
    out += "{\"name\":";
    AppendJsonString(out, a.name);
    out += ",\"value\":";
    // The value is null when conversion failed, when the converted value is not wholly known, or
    // when AppendValueJson reports failure.
    if (!converted.ok() || !converted->IsWhollyKnown() || !hcltool::AppendValueJson(out, *converted))
      out += "null";
    out += ",\"diagnostics\":";
    AppendDiagnostics(out, r.diags);
    out += '}';
  }
  out += "],\"diagnostics\":";
  // Only the JustAttributes diagnostics are sorted by start byte; each attribute's diagnostics
  // above keep their evaluation order.
  appendSorted(out, std::vector<Diagnostic>(attrs.diags.begin(), attrs.diags.end()));
  out += "}\n";
  return out;
}

}  // namespace cw::hcl::json::testing
