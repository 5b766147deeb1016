// `hcltool parse [--filename NAME] [FILE]`: the syntax tree of a configuration file as JSON.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "hcl/syntax/parser.h"
#include "hcl/syntax/walker.h"
#include "oracle_json.h"
#include "value_json.h"

namespace {

using namespace cw::hcl::syntax;
using cw::hcl::Traversal;
using cw::hcl::Traverser;
using cw::hcl::Value;

// Values that cannot be written (unknowns after errors) print as null with
// their type.
void appendValue(std::string& out, const Value& v) {
  // The known check runs first, so AppendValueJson is only asked to encode wholly known values. If
  // encoding still fails, it appends nothing and null is written instead, so the surrounding JSON
  // stays well formed.
  if (!v.IsWhollyKnown() || !hcltool::AppendValueJson(out, v)) out += "null";
}

// Each traverser becomes an object whose first key is its type. Root and attr add a name, index
// adds its key value, and splat adds nothing. The switch leaves the object open so the shared
// range and the closing brace can be appended after it.
void appendTraversal(std::string& out, const Traversal& t) {
  out += '[';
  bool first = true;
  for (const Traverser& s : t) {
    if (!first) out += ',';
    first = false;
    switch (s.kind) {
      case Traverser::Kind::Root:
        out += "{\"type\":\"root\",\"name\":";
        hcltool::AppendJsonString(out, s.name);
        break;
      case Traverser::Kind::Attr:
        out += "{\"type\":\"attr\",\"name\":";
        hcltool::AppendJsonString(out, s.name);
        break;
      case Traverser::Kind::Index:
        out += "{\"type\":\"index\",\"key\":";
        appendValue(out, s.key);
        break;
      case Traverser::Kind::Splat:
        out += "{\"type\":\"splat\"";
        break;
    }
    out += ",\"range\":";
    hcltool::AppendRange(out, s.range);
    out += '}';
  }
  out += ']';
}

void appendBool(std::string& out, bool b) { out += b ? "true" : "false"; }

// Writes the node's kind name and range, then the fields specific to that kind, then recurses into
// the nodes Children returns with child_scopes false. The result is depth first, in the order
// Children gives.
void appendExpr(std::string& out, const Node& n) {
  out += "{\"kind\":\"";
  out += n.KindName();
  out += "\",\"range\":";
  hcltool::AppendRange(out, n.range);
  switch (n.kind) {
    // A literal records both its value and its type, so a literal that prints as null still shows
    // which type it has.
    case NodeKind::LiteralValueExpr: {
      const Value& v = static_cast<const LiteralValueExpr&>(n).value;
      out += ",\"value\":";
      appendValue(out, v);
      out += ",\"type\":";
      hcltool::AppendTypeJson(out, v.type());
      break;
    }
    case NodeKind::ScopeTraversalExpr:
      out += ",\"traversal\":";
      appendTraversal(out, static_cast<const ScopeTraversalExpr&>(n).traversal);
      break;
    case NodeKind::RelativeTraversalExpr:
      out += ",\"traversal\":";
      appendTraversal(out, static_cast<const RelativeTraversalExpr&>(n).traversal);
      break;
    case NodeKind::FunctionCallExpr: {
      const auto& c = static_cast<const FunctionCallExpr&>(n);
      out += ",\"name\":";
      hcltool::AppendJsonString(out, c.name);
      out += ",\"expand_final\":";
      appendBool(out, c.expand_final);
      break;
    }
    case NodeKind::BinaryOpExpr:
      out += ",\"op\":\"";
      out += OperationName(static_cast<const BinaryOpExpr&>(n).op);
      out += '"';
      break;
    case NodeKind::UnaryOpExpr:
      out += ",\"op\":\"";
      out += OperationName(static_cast<const UnaryOpExpr&>(n).op);
      out += '"';
      break;
    // Only the presence of the key and condition expressions is recorded here, as booleans.
    case NodeKind::ForExpr: {
      const auto& f = static_cast<const ForExpr&>(n);
      out += ",\"key_var\":";
      hcltool::AppendJsonString(out, f.key_var);
      out += ",\"value_var\":";
      hcltool::AppendJsonString(out, f.value_var);
      out += ",\"has_key\":";
      appendBool(out, f.key_expr != nullptr);
      out += ",\"has_cond\":";
      appendBool(out, f.cond_expr != nullptr);
      out += ",\"group\":";
      appendBool(out, f.group);
      break;
    }
    case NodeKind::ObjectConsKeyExpr: {
      const auto& k = static_cast<const ObjectConsKeyExpr&>(n);
      out += ",\"force_non_literal\":";
      appendBool(out, k.force_non_literal);
      out += ",\"literal_name\":";
      hcltool::AppendJsonString(out, k.LiteralName());
      break;
    }
    // Other node kinds add no fields beyond kind, range and children.
    default:
      break;
  }
  out += ",\"children\":[";
  bool first = true;
  for (const Node* c : Children(n, /*child_scopes=*/false)) {
    if (!first) out += ',';
    first = false;
    appendExpr(out, *c);
  }
  out += "]}";
}

// Attributes are copied out and sorted by start byte, so they appear in source order whatever
// order the collection holds. stable_sort keeps attributes with equal start bytes in their
// collection order. Blocks, by contrast, are written in the collection's own order.
void appendBody(std::string& out, const Body& b) {
  out += "{\"range\":";
  hcltool::AppendRange(out, b.range);
  out += ",\"attributes\":[";
  std::vector<const Attribute*> attrs(b.attributes->items.begin(), b.attributes->items.end());
  std::stable_sort(attrs.begin(), attrs.end(),
                   [](const Attribute* x, const Attribute* y) { return x->range.start.byte < y->range.start.byte; });
  bool first = true;
  for (const Attribute* a : attrs) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":";
    hcltool::AppendJsonString(out, a->name);
    out += ",\"name_range\":";
    hcltool::AppendRange(out, a->name_range);
    out += ",\"range\":";
    hcltool::AppendRange(out, a->range);
    out += ",\"expr\":";
    appendExpr(out, *a->expr);
    out += '}';
  }
  out += "],\"blocks\":[";
  first = true;
  // Each block recurses into appendBody for its nested body, so nested blocks produce
  // correspondingly nested JSON objects.
  for (const Block* k : b.blocks->items) {
    if (!first) out += ',';
    first = false;
    out += "{\"type\":";
    hcltool::AppendJsonString(out, k->type);
    out += ",\"labels\":[";
    for (size_t i = 0; i < k->labels.size(); ++i) {
      if (i) out += ',';
      hcltool::AppendJsonString(out, k->labels[i]);
    }
    out += "],\"type_range\":";
    hcltool::AppendRange(out, k->type_range);
    out += ",\"label_ranges\":[";
    for (size_t i = 0; i < k->label_ranges.size(); ++i) {
      if (i) out += ',';
      hcltool::AppendRange(out, k->label_ranges[i]);
    }
    out += "],\"open_brace_range\":";
    hcltool::AppendRange(out, k->open_brace_range);
    out += ",\"close_brace_range\":";
    hcltool::AppendRange(out, k->close_brace_range);
    out += ",\"range\":";
    hcltool::AppendRange(out, k->range);
    out += ",\"body\":";
    appendBody(out, *k->body);
    out += '}';
  }
  out += "]}";
}

// Exit code 2 means the arguments or input could not be read. Parse errors leave the exit code at
// 0; they appear only in the diagnostics array, and the body is still printed.
int Run(const std::vector<std::string>& args) {
  std::string filename;
  std::string src;
  if (!hcltool::ReadSourceArgs("parse", args, filename, src)) return 2;
  File file = ParseConfig(src, filename);
  std::string out;
  // The reservation is only an estimate to reduce reallocations; a 1000-byte source reserves 16256
  // bytes. The whole document is built in memory and written to stdout in one piece.
  out.reserve(src.size() * 16 + 256);
  out += "{\"diagnostics\":";
  hcltool::AppendDiagnostics(out, file.diags);
  out += ",\"body\":";
  appendBody(out, *file.body);
  out += "}\n";
  std::cout << out;
  return 0;
}

// Initializing this constant calls RegisterCommand during static initialization, before main runs;
// the value itself is not read anywhere in this file.
const bool registered = hcltool::RegisterCommand("parse", Run);

}  // namespace
