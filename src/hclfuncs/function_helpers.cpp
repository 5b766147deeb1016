// Small pieces every function family uses: parameter construction, whole numbers, graphemes, quoting.
#include "hclfuncs/function_helpers.h"

#include <utf8proc.h>

#include <cstdio>

namespace cw::hclfuncs {

hcl::FunctionParam Param(std::string name, hcl::Type type, unsigned flags) {
  hcl::FunctionParam p;
  p.name = std::move(name);
  p.type = std::move(type);
  p.allow_null = (flags & kAllowNull) != 0;
  p.allow_unknown = (flags & kAllowUnknown) != 0;
  p.allow_dynamic_type = (flags & kAllowDynamic) != 0;
  p.allow_marked = (flags & kAllowMarked) != 0;
  return p;
}

std::optional<int64_t> WholeInt64(const hcl::Value& v) {
  if (!v.IsKnown() || v.IsNull() || !v.type().IsNumber()) return std::nullopt;
  hcl::Number n = v.AsNumber();
  if (!n.IsInt()) return std::nullopt;
  return n.ToInt64();
}

size_t GraphemeCount(std::string_view s) {
  size_t count = 0;
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      ++count;
      prev = -1;
      state = 0;
      ++i;
      continue;
    }
    if (prev < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) ++count;
    prev = cp;
    i += static_cast<size_t>(n);
  }
  return count;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

std::string GoQuote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
      continue;
    }
    utf8proc_category_t cat = utf8proc_category(cp);
    bool printable = cat != UTF8PROC_CATEGORY_CC && cat != UTF8PROC_CATEGORY_CF && cat != UTF8PROC_CATEGORY_CS &&
                     cat != UTF8PROC_CATEGORY_CO && cat != UTF8PROC_CATEGORY_CN && cat != UTF8PROC_CATEGORY_ZL &&
                     cat != UTF8PROC_CATEGORY_ZP && (cat != UTF8PROC_CATEGORY_ZS || cp == 0x20);
    if (printable) {
      out.append(s.substr(i, static_cast<size_t>(n)));
    } else {
      char buf[16];
      if (cp < 0x10000) {
        snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
      } else {
        snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
      }
      out += buf;
    }
    i += static_cast<size_t>(n);
  }
  return out + "\"";
}

}  // namespace cw::hclfuncs
