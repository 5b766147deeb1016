// JSON string escaping: the escapes are fixed by the readers of our logs and by the tools we compare against.
#include "support/json_text.h"

#include <utf8proc.h>

namespace cw {

// ASCII bytes are escaped one at a time. Other bytes are decoded as whole UTF-8 sequences, so
// valid text is copied through unchanged.
void AppendJSONStringContent(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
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
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    utf8proc_int32_t cp;
    // utf8proc_iterate returns the number of bytes in the sequence, or a value of zero or less
    // when the bytes at i are not valid UTF-8.
    utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // These two code points are valid UTF-8, so they would otherwise be copied raw. They get
    // explicit escapes instead.
    if (cp == 0x2028) out += "\\u2028";
    else if (cp == 0x2029) out += "\\u2029";
    else out.append(s.substr(i, static_cast<size_t>(n)));
    i += static_cast<size_t>(n);
  }
}

}  // namespace cw
