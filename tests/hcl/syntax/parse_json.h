// Test support: a parsed file as the JSON document the oracle's `parse` prints, for structural comparison with goldens.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <utf8proc.h>

#include "hcl/syntax/tree.h"
#include "hcl/syntax/walker.h"
#include "hcl/value/json.h"

namespace cw::hcl::syntax::testing {

// The oracle writes each byte of invalid UTF-8 as U+FFFD; JSON values need
// valid text, so strings are cleaned the same way before comparison.
inline std::string Clean(std::string_view s) {
  // utf8proc_iterate returns a nonpositive result for any invalid or truncated sequence. Then only
  // one byte is replaced, and scanning resumes at the next byte, so a bad 3-byte sequence can
  // yield up to three replacements.
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                          static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    }
  }
  return out;
}

inline nlohmann::json PosJson(const Pos& p) {
  return {{"line", p.line}, {"column", p.column}, {"byte", p.byte}};
}
inline nlohmann::json RangeJson(const Range& r) {
  // The filename is cleaned too, since it goes into JSON text like any other string.
  return {{"filename", Clean(r.Filename())}, {"start", PosJson(r.start)}, {"end", PosJson(r.end)}};
}
inline nlohmann::json OptRangeJson(const std::optional<Range>& r) {
  return r ? RangeJson(*r) : nlohmann::json(nullptr);
}
inline nlohmann::json DiagsJson(const Diagnostics& ds) {
  nlohmann::json out = nlohmann::json::array();
  // Diagnostics keep the order the Diagnostics list gives them; only summary and detail are
  // cleaned.
  for (const Diagnostic& d : ds) {
    out.push_back({{"severity", static_cast<int>(d.severity)},
                   {"summary", Clean(d.summary)},
                   {"detail", Clean(d.detail)},
                   {"subject", OptRangeJson(d.subject)},
                   {"context", OptRangeJson(d.context)}});
  }
  return out;
}

// Unknown values (placeholders after errors) print as null.
inline nlohmann::json ValueJson(const Value& v) {
  // A value with any unknown part prints as null. So does one that MarshalJSON cannot encode.
  if (!v.IsWhollyKnown()) return nullptr;
  auto text = MarshalJSON(v);
  if (!text.ok()) return nullptr;
  // The marshalled text is cleaned before it is parsed back, so invalid UTF-8 in string values
  // matches the oracle's U+FFFD form.
  return nlohmann::json::parse(Clean(*text));
}

inline nlohmann::json TraversalJson(const Traversal& t) {
  nlohmann::json out = nlohmann::json::array();
  // Each step records its kind as "type" and its own range. Root and attr carry a name, index
  // carries its key through ValueJson, and splat carries nothing more.
  for (const Traverser& s : t) {
    nlohmann::json step;
    switch (s.kind) {
      case Traverser::Kind::Root: step = {{"type", "root"}, {"name", Clean(s.name)}}; break;
      case Traverser::Kind::Attr: step = {{"type", "attr"}, {"name", Clean(s.name)}}; break;
      case Traverser::Kind::Index: step = {{"type", "index"}, {"key", ValueJson(s.key)}}; break;
      case Traverser::Kind::Splat: step = {{"type", "splat"}}; break;
    }
    step["range"] = RangeJson(s.range);
    out.push_back(std::move(step));
  }
  return out;
}

inline nlohmann::json ExprJson(const Node& n) {
  // Every node gets its kind name and range. The branches below add only the fields of the matched
  // node type; other kinds get just children.
  nlohmann::json j = {{"kind", n.KindName()}, {"range", RangeJson(n.range)}};
  if (const auto* l = n.As<LiteralValueExpr>()) {
    j["value"] = ValueJson(l->value);
    // The type is TypeToJSON's text parsed into JSON, so it compares structurally rather than as a
    // string.
    j["type"] = nlohmann::json::parse(TypeToJSON(l->value.type()));
  } else if (const auto* s = n.As<ScopeTraversalExpr>()) {
    j["traversal"] = TraversalJson(s->traversal);
  } else if (const auto* r = n.As<RelativeTraversalExpr>()) {
    j["traversal"] = TraversalJson(r->traversal);
  } else if (const auto* c = n.As<FunctionCallExpr>()) {
    j["name"] = Clean(c->name);
    j["expand_final"] = c->expand_final;
  } else if (const auto* b = n.As<BinaryOpExpr>()) {
    j["op"] = OperationName(b->op);
  } else if (const auto* u = n.As<UnaryOpExpr>()) {
    j["op"] = OperationName(u->op);
  } else if (const auto* f = n.As<ForExpr>()) {
    j["key_var"] = Clean(f->key_var);
    j["value_var"] = Clean(f->value_var);
    // Only the presence of the optional key and condition expressions is recorded here.
    j["has_key"] = f->key_expr != nullptr;
    j["has_cond"] = f->cond_expr != nullptr;
    j["group"] = f->group;
  } else if (const auto* k = n.As<ObjectConsKeyExpr>()) {
    j["force_non_literal"] = k->force_non_literal;
    j["literal_name"] = Clean(k->LiteralName());
  }
  nlohmann::json children = nlohmann::json::array();
  // The recursion depth follows the expression's nesting depth, with children in the order
  // Children returns them.
  for (const Node* c : Children(n, /*child_scopes=*/false)) children.push_back(ExprJson(*c));
  j["children"] = std::move(children);
  return j;
}

inline nlohmann::json BodyJson(const Body& b) {
  nlohmann::json attrs = nlohmann::json::array();
  // Attributes are sorted by start byte, so the output does not depend on their container order.
  // Stable sorting keeps equal starts in stored order, while blocks keep their stored order
  // unsorted.
  std::vector<const Attribute*> sorted(b.attributes->items.begin(), b.attributes->items.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const Attribute* x, const Attribute* y) {
    return x->range.start.byte < y->range.start.byte;
  });
  for (const Attribute* a : sorted) {
    attrs.push_back({{"name", Clean(a->name)},
                     {"name_range", RangeJson(a->name_range)},
                     {"range", RangeJson(a->range)},
                     {"expr", ExprJson(*a->expr)}});
  }
  nlohmann::json blocks = nlohmann::json::array();
  for (const Block* k : b.blocks->items) {
    nlohmann::json labels = nlohmann::json::array(), labelRanges = nlohmann::json::array();
    for (std::string_view l : k->labels) labels.push_back(Clean(l));
    for (const Range& r : k->label_ranges) labelRanges.push_back(RangeJson(r));
    // Each nested body recurses through BodyJson, giving the same range/attributes/blocks shape at
    // every level.
    blocks.push_back({{"type", Clean(k->type)},
                      {"labels", labels},
                      {"type_range", RangeJson(k->type_range)},
                      {"label_ranges", labelRanges},
                      {"open_brace_range", RangeJson(k->open_brace_range)},
                      {"close_brace_range", RangeJson(k->close_brace_range)},
                      {"range", RangeJson(k->range)},
                      {"body", BodyJson(*k->body)}});
  }
  return {{"range", RangeJson(b.range)}, {"attributes", attrs}, {"blocks", blocks}};
}

// f.body is dereferenced without a check, so callers must have a parsed body; the golden test
// asserts it is non-null before calling.
inline nlohmann::json FileJson(const File& f) {
  return {{"diagnostics", DiagsJson(f.diags)}, {"body", BodyJson(*f.body)}};
}

}  // namespace cw::hcl::syntax::testing
