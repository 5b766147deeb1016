// Oracle-compatible JSON writing of strings, positions, ranges and diagnostics.
#include "oracle_json.h"

namespace hcltool {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t min;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) { n = 2; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; min = 0x10000; }
  else return 0;
  if (i + n > s.size()) return 0;
  uint32_t cp = b0 & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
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
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 / E2 80 A9.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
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
