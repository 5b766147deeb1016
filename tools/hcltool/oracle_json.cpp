// Oracle-compatible JSON writing of strings, positions, ranges and diagnostics.
#include "oracle_json.h"

#include "hcl/value/json_internal.h"

namespace hcltool {

void AppendJsonString(std::string& out, std::string_view s) {
  // The value module already escapes exactly as the oracle's encoder does.
  cw::hcl::json_internal::AppendString(out, s);
}

void AppendPos(std::string& out, const cw::hcl::Pos& pos) {
  out += "{\"line\":";
  out += std::to_string(pos.line);
  out += ",\"column\":";
  out += std::to_string(pos.column);
  out += ",\"byte\":";
  out += std::to_string(pos.byte);
  out.push_back('}');
}

// The filename goes through the same escaping as every other string, so a name containing quotes
// or control bytes still yields valid JSON.
void AppendRange(std::string& out, const cw::hcl::Range& range) {
  out += "{\"filename\":";
  AppendJsonString(out, range.Filename());
  out += ",\"start\":";
  AppendPos(out, range.start);
  out += ",\"end\":";
  AppendPos(out, range.end);
  out.push_back('}');
}

void AppendOptionalRange(std::string& out, const std::optional<cw::hcl::Range>& range) {
  if (range) {
    AppendRange(out, *range);
  } else {
    out += "null";
  }
}

void AppendDiagnostic(std::string& out, const cw::hcl::Diagnostic& d) {
  out += "{\"severity\":";
  // Severity is written as the enum's integer value rather than a name, so the enum's numbering is
  // part of the output format.
  out += std::to_string(static_cast<int>(d.severity));
  out += ",\"summary\":";
  AppendJsonString(out, d.summary);
  out += ",\"detail\":";
  AppendJsonString(out, d.detail);
  out += ",\"subject\":";
  AppendOptionalRange(out, d.subject);
  out += ",\"context\":";
  AppendOptionalRange(out, d.context);
  out.push_back('}');
}

// Diagnostics are written in the collection's own order, and an empty collection writes [].
void AppendDiagnostics(std::string& out, const cw::hcl::Diagnostics& ds) {
  out.push_back('[');
  bool first = true;
  for (const auto& d : ds) {
    if (!first) out.push_back(',');
    first = false;
    AppendDiagnostic(out, d);
  }
  out.push_back(']');
}

}  // namespace hcltool
