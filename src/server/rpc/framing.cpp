// Framing of JSON-RPC messages.
#include "server/rpc/framing.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>

namespace cw::rpc {
namespace {

constexpr std::string_view kSeparator = "\r\n\r\n";
// The header is read by position: "Content-Length: " is 16 bytes and is never compared.
constexpr size_t kHeaderNameLength = 16;

struct Length {
  int64_t value = 0;
  std::optional<std::string> error;
};

// Parses the header block after its first 16 bytes as an optionally signed decimal integer
// with nothing before or after it.
Length parseLength(std::string_view header) {
  if (header.size() < kHeaderNameLength) {
    return {0, "header block of " + std::to_string(header.size()) + " bytes has no length"};
  }
  std::string_view text = header.substr(kHeaderNameLength);
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  auto invalid = [&](const char* why) {
    return Length{0, "invalid content length \"" + std::string(text) + "\": " + why};
  };
  if (digits.empty()) return invalid("invalid syntax");
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid("invalid syntax");
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) return invalid("value out of range");
    n = n * 10 + d;
  }
  if (negative && n != 0) return invalid("negative length");
  if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return invalid("value out of range");
  }
  return {static_cast<int64_t>(n), std::nullopt};
}

bool foldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads only the top-level "method" member while checking that the whole body is JSON,
// without building a document tree. Keys match "method" in any letter case; the last one
// wins; null leaves the method empty.
class MethodReader {
 public:
  std::string method;
  std::optional<std::string> typeError;
  std::optional<std::string> syntaxError;

  bool null() {
    scalar(nullptr);
    return true;
  }
  bool boolean(bool) {
    scalar("bool");
    return true;
  }
  bool number_integer(int64_t) {
    scalar("number");
    return true;
  }
  bool number_unsigned(uint64_t) {
    scalar("number");
    return true;
  }
  bool number_float(double, const std::string&) {
    scalar("number");
    return true;
  }
  bool string(std::string& s) {
    if (depth_ == 1 && pendingMethod_) method = std::move(s);
    scalar(nullptr);
    if (depth_ == 0) wrongTop("string");
    return true;
  }
  bool binary(std::vector<uint8_t>&) { return true; }
  bool start_object(std::size_t) {
    open("object");
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) {
    open("array");
    if (depth_ == 1) wrongTop("array");
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool key(std::string& k) {
    if (depth_ == 1) pendingMethod_ = foldEqual(k, "method");
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxError = e.what();
    return false;
  }

 private:
  // A scalar value: `kind` names it when it cannot be the method (nullptr: it can, or is
  // not at the top level of the body).
  void scalar(const char* kind) {
    if (depth_ == 0) {
      if (kind) wrongTop(kind);
      return;
    }
    if (depth_ == 1 && pendingMethod_ && kind) methodType(kind);
    if (depth_ == 1) pendingMethod_ = false;
  }
  void open(const char* kind) {
    if (depth_ == 1 && pendingMethod_) methodType(kind);
    if (depth_ == 1) pendingMethod_ = false;
    ++depth_;
  }
  void methodType(const char* kind) {
    if (!typeError) {
      typeError = std::string("cannot unmarshal ") + kind + " into field \"method\" of type string";
    }
  }
  void wrongTop(const char* kind) {
    if (!typeError) typeError = std::string("cannot unmarshal ") + kind + " into a message";
  }

  int depth_ = 0;
  bool pendingMethod_ = false;
};

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Clients are required to send UTF-8, but a document read in another encoding must not be
// lost: each byte that is not part of valid UTF-8 becomes U+FFFD, and the rest is kept.
std::unique_ptr<std::string> repairUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = utf8Length(s, i);
    if (n == 0) break;
    i += n;
  }
  if (i == s.size()) return nullptr;
  auto out = std::make_unique<std::string>();
  out->reserve(s.size() + 16);
  out->append(s.substr(0, i));
  while (i < s.size()) {
    size_t n = utf8Length(s, i);
    if (n == 0) {
      out->append("\xEF\xBF\xBD");
      ++i;
    } else {
      out->append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Writes <, > and & as \u escapes, the line and paragraph separators as \u2028 and \u2029,
// and backspace and form feed as \u0008 and \u000c, the form the clients' transcripts use.
// These bytes occur only inside JSON strings, so a plain scan is enough.
std::string escapeForWire(std::string json) {
  size_t i = 0;
  for (; i < json.size(); ++i) {
    char c = json[i];
    if (c == '<' || c == '>' || c == '&' || c == '\\' || c == '\xE2') break;
  }
  if (i == json.size()) return json;
  std::string out;
  out.reserve(json.size() + 32);
  out.append(json, 0, i);
  for (; i < json.size(); ++i) {
    char c = json[i];
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      case '\\':
        if (i + 1 < json.size() && json[i + 1] == 'b') {
          out += "\\u0008";
        } else if (i + 1 < json.size() && json[i + 1] == 'f') {
          out += "\\u000c";
        } else {
          out += c;
          if (i + 1 < json.size()) out += json[i + 1];
        }
        ++i;
        break;
      case '\xE2':
        if (i + 2 < json.size() && json[i + 1] == '\x80' &&
            (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
          out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += c;
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

SplitResult Split(std::string_view data, bool /*atEOF*/) {
  size_t sep = data.find(kSeparator);
  if (sep == std::string_view::npos) return {};
  std::string_view header = data.substr(0, sep);
  Length n = parseLength(header);
  if (n.error) return {0, std::nullopt, std::move(n.error)};
  size_t rest = data.size() - sep - kSeparator.size();
  if (rest < static_cast<uint64_t>(n.value)) return {};
  size_t total = sep + kSeparator.size() + static_cast<size_t>(n.value);
  return {total, data.substr(0, total), std::nullopt};
}

DecodedMessage DecodeMessage(std::string_view msg) {
  DecodedMessage out;
  size_t sep = msg.find(kSeparator);
  if (sep == std::string_view::npos) {
    out.error = "did not find separator";
    return out;
  }
  Length n = parseLength(msg.substr(0, sep));
  if (n.error) {
    out.error = std::move(n.error);
    return out;
  }
  std::string_view body = msg.substr(sep + kSeparator.size());
  if (body.size() < static_cast<uint64_t>(n.value)) {
    out.error = "frame is shorter than its content length";
    return out;
  }
  body = body.substr(0, static_cast<size_t>(n.value));
  out.storage = repairUtf8(body);
  out.content = out.storage ? std::string_view(*out.storage) : body;

  MethodReader reader;
  try {
    nlohmann::json::sax_parse(out.content.begin(), out.content.end(), &reader);
  } catch (const std::exception& e) {
    reader.syntaxError = e.what();
  }
  if (reader.syntaxError) {
    out.error = std::move(reader.syntaxError);
  } else if (reader.typeError) {
    out.error = std::move(reader.typeError);
  } else {
    out.method = std::move(reader.method);
  }
  return out;
}

std::string EncodeMessage(const nlohmann::ordered_json& msg) {
  std::string json =
      escapeForWire(msg.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  std::string frame = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n";
  frame += json;
  return frame;
}

}  // namespace cw::rpc
