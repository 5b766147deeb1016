// The pattern formatter and the quoting of %q.
#include "support/goformat.h"

#include <cstdio>

#include "support/text.h"

namespace cw {
namespace {

// UTF-8 decoding of one character at s[i]; -1 and length 1 for an invalid byte.
int32_t decodeUtf8(std::string_view s, size_t i, size_t& len) {
  // The lead byte gives the sequence length n. Bytes C0, C1 and F5 to FF are never valid leads, so
  // two-byte overlong forms are already excluded here.
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  len = 1;
  if (c < 0x80) return c;
  int n = c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return -1;
  // The mask keeps the lead's payload bits. Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC
  // with len 3.
  int32_t cp = c & (0xFF >> (n + 1));
  for (int k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, UTF-16 surrogates and values above 0x10FFFF.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return -1;
  len = n;
  return cp;
}

void appendHex(std::string& out, const char* prefix, uint32_t v, int digits) {
  char buf[16];
  // Writes the prefix, then `v` as lowercase hex zero-padded to `digits` places, for example
  // "\x1b".
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, v);
  out += buf;
}

std::string defaultForm(const FormatArg& a) {
  struct V {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char buf[64];
      // %g keeps six significant digits, so 0.1234567 prints as 0.123457.
      std::snprintf(buf, sizeof buf, "%g", d);
      return buf;
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::vector<std::string>& l) const {
      std::string out = "[";
      for (size_t i = 0; i < l.size(); ++i) out += (i ? " " : "") + l[i];
      return out + "]";
    }
    std::string operator()(const Error& e) const { return e ? e.Message() : "<nil>"; }
  };
  return std::visit(V{}, a.value());
}

// Only %q and %d with a text differ from the default form. Every other verb, and %q on a number or
// boolean, prints the default form.
std::string formatVerb(char verb, const FormatArg& a) {
  if (verb == 'q') {
    if (const auto* s = std::get_if<std::string>(&a.value())) return QuoteText(*s);
    if (const auto* l = std::get_if<std::vector<std::string>>(&a.value())) {
      std::string out = "[";
      for (size_t i = 0; i < l->size(); ++i) out += (i ? " " : "") + QuoteText((*l)[i]);
      return out + "]";
    }
    if (const auto* e = std::get_if<Error>(&a.value())) return QuoteText(e->Message());
  }
  if (verb == 'd' && std::holds_alternative<std::string>(a.value()))
    return "%!d(string=" + std::get<std::string>(a.value()) + ")";
  return defaultForm(a);
}

// `next` is the argument for an unindexed verb. After %[n]x it continues with argument n+1. A lone
// '%' at the end of the pattern is copied literally.
std::string format(std::string_view pattern, std::initializer_list<FormatArg> args, Error* cause) {
  std::vector<const FormatArg*> list;
  for (const FormatArg& a : args) list.push_back(&a);
  std::string out;
  out.reserve(pattern.size() + 16 * list.size());
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    ++i;
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    size_t index = next;
    if (pattern[i] == '[') {
      size_t close = pattern.find(']', i);
      if (close == std::string_view::npos) {
        out += "%!(BADINDEX)";
        break;
      }
      size_t n = 0;
      // The bracket digits form a 1-based index, so "%[2]s" reads list[1]. "%[0]s" wraps to a huge
      // index and prints MISSING.
      for (size_t k = i + 1; k < close; ++k) n = n * 10 + static_cast<size_t>(pattern[k] - '0');
      index = n - 1;
      i = close + 1;
      // An index with no verb after it ends the output.
      if (i >= pattern.size()) break;
    }
    char verb = pattern[i];
    if (index >= list.size()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const FormatArg& a = *list[index];
    next = index + 1;
    // Only the first %w whose argument is an Error becomes the cause. Later ones only print their
    // text.
    if (verb == 'w' && cause && !*cause)
      if (const auto* e = std::get_if<Error>(&a.value())) *cause = *e;
    out += formatVerb(verb, a);
  }
  return out;
}

}  // namespace

std::string Sprintf(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return format(pattern, args, nullptr);
}

Error Errorf(std::string_view pattern, std::initializer_list<FormatArg> args) {
  Error cause;
  std::string text = format(pattern, args, &cause);
  return cause ? Error::Wrap(std::move(text), cause) : Error::New(std::move(text));
}

std::string Sprint(std::initializer_list<FormatArg> args) {
  std::string out;
  // prevText starts true so that the first argument gets no blank. Example: Sprint({1, 2, "x", 3})
  // gives "1 2x3".
  bool prevText = true;
  bool first = true;
  for (const FormatArg& a : args) {
    bool isText = std::holds_alternative<std::string>(a.value());
    if (!first && !isText && !prevText) out += ' ';
    out += defaultForm(a);
    prevText = isText;
    first = false;
  }
  return out;
}

std::string SprintWords(std::initializer_list<FormatArg> args) {
  std::string out;
  bool first = true;
  for (const FormatArg& a : args) {
    if (!first) out += ' ';
    out += defaultForm(a);
    first = false;
  }
  return out;
}

std::string QuoteText(std::string_view s) {
  std::string out = "\"";
  // Works one decoded character at a time. An invalid byte prints as \xNN and advances by a single
  // byte, so the bytes after it are decoded afresh.
  for (size_t i = 0; i < s.size();) {
    size_t len;
    int32_t cp = decodeUtf8(s, i, len);
    if (cp < 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsPrintable(cp)) {
      out.append(s.substr(i, len));
    } else {
      switch (cp) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (cp < 0x80) appendHex(out, "\\x", static_cast<uint32_t>(cp), 2);
          else if (cp < 0x10000) appendHex(out, "\\u", static_cast<uint32_t>(cp), 4);
          else appendHex(out, "\\U", static_cast<uint32_t>(cp), 8);
      }
    }
    i += len;
  }
  return out + "\"";
}

}  // namespace cw
