// Framing of JSON-RPC messages.
#include "server/rpc/framing.h"

#include "support/hex.h"
#include "support/text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>

namespace cw::rpc {
namespace {

constexpr std::string_view kSeparator = "\r\n\r\n";

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct Length {
  uint64_t value = 0;
  std::optional<std::string> error;
};

// Parses a Content-Length value: decimal digits, optionally after a plus sign (a minus sign
// before zero is harmless too), with blanks around them.
Length parseLength(std::string_view value) {
  std::string_view text = trimBlanks(value);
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
  return {n, std::nullopt};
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
    if (depth_ == 1) pendingMethod_ = EqualFoldASCII(k, "method");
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

// The code unit of the escape "\uXXXX" at s[i], or -1 when there is none there.
int escapedUnit(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    int d = HexDigitValue(s[k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A client written in a UTF-16 language can send half of a surrogate pair (an editor cut an
// emoji in two). JSON readers refuse such an escape and would drop the whole message, so each
// lone surrogate escape becomes the escape of U+FFFD, as an invalid UTF-8 byte does.
// Backslashes occur only inside JSON strings, so a plain scan that steps over each escape
// finds every one.
std::unique_ptr<std::string> repairLoneSurrogates(std::string_view s) {
  std::unique_ptr<std::string> out;
  size_t copied = 0;
  for (size_t i = s.find('\\'); i != std::string_view::npos && i < s.size(); i = s.find('\\', i)) {
    const int unit = escapedUnit(s, i);
    if (unit < 0) {
      i += 2;  // any other escape, including "\\"
      continue;
    }
    if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(s, i + 6))) {
      i += 12;
      continue;
    }
    if (!isHighSurrogate(unit) && !isLowSurrogate(unit)) {
      i += 6;
      continue;
    }
    if (!out) out = std::make_unique<std::string>();
    out->append(s.substr(copied, i - copied));
    out->append("\\ufffd");
    i += 6;
    copied = i;
  }
  if (out) out->append(s.substr(copied));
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

FrameHeader ReadHeader(std::string_view data) {
  FrameHeader out;
  const size_t sep = data.substr(0, kMaxHeaderBlockSize + kSeparator.size()).find(kSeparator);
  if (sep == std::string_view::npos) {
    if (data.size() >= kMaxHeaderBlockSize + kSeparator.size()) {
      out.error = "header block longer than " + std::to_string(kMaxHeaderBlockSize) + " bytes";
    }
    return out;
  }
  std::optional<uint64_t> length;
  std::string_view block = data.substr(0, sep);
  while (true) {
    const size_t eol = block.find("\r\n");
    const std::string_view line = block.substr(0, eol);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      out.error = "malformed header line \"" + std::string(line) + "\"";
      return out;
    }
    if (EqualFoldASCII(trimBlanks(line.substr(0, colon)), "Content-Length")) {
      Length n = parseLength(line.substr(colon + 1));
      if (n.error) {
        out.error = std::move(n.error);
        return out;
      }
      if (length && *length != n.value) {
        out.error = "two different content lengths";
        return out;
      }
      length = n.value;
    }
    if (eol == std::string_view::npos) break;
    block.remove_prefix(eol + 2);
  }
  if (!length) {
    out.error = "header block without Content-Length";
    return out;
  }
  out.complete = true;
  out.size = sep + kSeparator.size();
  out.contentLength = *length;
  return out;
}

SplitResult Split(std::string_view data, bool /*atEOF*/) {
  FrameHeader h = ReadHeader(data);
  if (h.error) return {0, std::nullopt, std::move(h.error)};
  if (!h.complete || data.size() - h.size < h.contentLength) return {};
  const size_t total = h.size + static_cast<size_t>(h.contentLength);
  return {total, data.substr(0, total), std::nullopt};
}

DecodedMessage DecodeMessage(std::string_view msg) {
  DecodedMessage out;
  if (msg.find(kSeparator) == std::string_view::npos) {
    out.error = Error::New("did not find separator");
    return out;
  }
  FrameHeader h = ReadHeader(msg);
  if (h.error || !h.complete) {
    out.error = Error::New(h.error ? std::move(*h.error) : std::string("unreadable header"));
    return out;
  }
  std::string_view body = msg.substr(h.size);
  if (body.size() < h.contentLength) {
    out.error = Error::New("frame is shorter than its content length");
    return out;
  }
  body = body.substr(0, static_cast<size_t>(h.contentLength));
  out.storage = repairUtf8(body);
  if (std::unique_ptr<std::string> repaired =
          repairLoneSurrogates(out.storage ? std::string_view(*out.storage) : body)) {
    out.storage = std::move(repaired);
  }
  out.content = out.storage ? std::string_view(*out.storage) : body;

  MethodReader reader;
  try {
    nlohmann::json::sax_parse(out.content.begin(), out.content.end(), &reader);
  } catch (const std::exception& e) {
    reader.syntaxError = e.what();
  }
  if (reader.syntaxError) {
    out.error = Error::New(std::move(*reader.syntaxError));
  } else if (reader.typeError) {
    out.error = Error::New(std::move(*reader.typeError));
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
