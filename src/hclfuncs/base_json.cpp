// jsondecode's reader: JSON read token by token with the reference's rules and error texts.
#include <map>

#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_json.h"
#include "support/hex.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 2000;

// Quotes one byte as Go quotes a rune, taking the byte as a code point of the same value. The
// single quote is escaped, while the double quote is not, unlike in GoQuote's double-quoted text.
std::string quoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string s;
  AppendRune(s, static_cast<char32_t>(c));
  std::string q = GoQuote(s);
  return "'" + q.substr(1, q.size() - 2) + "'";
}

// These are JSON's four whitespace characters only.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Recursive descent over s_, with p_ as the only cursor. Each method starts at p_ and leaves p_
// just past what it read.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Reads one value, then allows only whitespace or a closing bracket after it.
  Result<Value, std::string> Document() {
    auto v = value(tokenTop, 0);
    if (!v) return v;
    // Only more values count as extra data; closing brackets do not.
    skipSpace();
    if (p_ < s_.size() && s_[p_] != ']' && s_[p_] != '}') {
      return Result<Value, std::string>::Fail("extraneous data after JSON object");
    }
    return v;
  }

 private:
  // The position in the grammar, which decides what may come next and which phrase the error
  // message gets.
  enum State { tokenTop, tokenArrayStart, tokenArrayValue, tokenArrayComma, tokenObjectStart, tokenObjectKey,
               tokenObjectColon, tokenObjectValue, tokenObjectComma };
  using R = Result<Value, std::string>;

  void skipSpace() {
    while (p_ < s_.size() && isSpace(s_[p_])) ++p_;
  }

  // For example, ':' at the top level gives "invalid character ':' looking for beginning of
  // value". The object-start state adds no phrase.
  static std::string tokenError(unsigned char c, State st) {
    const char* context = "";
    switch (st) {
      case tokenTop: case tokenArrayStart: case tokenArrayValue: case tokenObjectValue:
        context = " looking for beginning of value";
        break;
      case tokenArrayComma: context = " after array element"; break;
      case tokenObjectKey: context = " looking for beginning of object key string"; break;
      case tokenObjectStart: break;
      case tokenObjectColon: context = " after object key"; break;
      case tokenObjectComma: context = " after object key:value pair"; break;
    }
    return "invalid character " + quoteChar(c) + context;
  }

  // One value where state `st` allows a value (the caller checked structure).
  R value(State st, int depth) {
    skipSpace();
    if (p_ >= s_.size()) return R::Fail("EOF");
    unsigned char c = static_cast<unsigned char>(s_[p_]);
    if (c == '[' || c == '{') {
      // Each '[' or '{' adds one level of depth; at kMaxDepth levels a further bracket is refused.
      if (depth >= kMaxDepth) return R::Fail("exceeded max depth");
      ++p_;
      return c == '[' ? array(depth + 1) : object(depth + 1);
    }
    if (c == ']' || c == '}' || c == ':' || c == ',') return R::Fail(tokenError(c, st));
    return scalar();
  }

  // Start and comma states allow ']', and only the comma state allows ','. After a ',' a value is
  // required, so "[1,]" fails on ']' with "looking for beginning of value".
  R array(int depth) {
    std::vector<Value> elems;
    State st = tokenArrayStart;
    while (true) {
      skipSpace();
      if (p_ >= s_.size()) return R::Fail("EOF");
      unsigned char c = static_cast<unsigned char>(s_[p_]);
      if (c == ']') {
        if (st != tokenArrayStart && st != tokenArrayComma) return R::Fail(tokenError(c, st));
        ++p_;
        // Arrays become tuples, so element types may differ.
        return Value::TupleVal(std::move(elems));
      }
      if (c == ',') {
        if (st != tokenArrayComma) return R::Fail(tokenError(c, st));
        ++p_;
        st = tokenArrayValue;
        continue;
      }
      if (st == tokenArrayComma) return R::Fail(tokenError(c, st));
      auto v = value(st, depth);
      if (!v) return v;
      elems.push_back(*v);
      st = tokenArrayComma;
    }
  }

  R object(int depth) {
    // Because this is a map, a repeated key keeps its last value and attributes come out sorted by
    // key.
    std::map<std::string, Value> attrs;
    State st = tokenObjectStart;
    while (true) {
      skipSpace();
      if (p_ >= s_.size()) return R::Fail("EOF");
      unsigned char c = static_cast<unsigned char>(s_[p_]);
      if (c == '}') {
        if (st != tokenObjectStart && st != tokenObjectComma) return R::Fail(tokenError(c, st));
        ++p_;
        return Value::ObjectVal(std::vector<ValueEntry>(attrs.begin(), attrs.end()));
      }
      if (c == ',') {
        if (st != tokenObjectComma) return R::Fail(tokenError(c, st));
        ++p_;
        st = tokenObjectKey;
        continue;
      }
      // A key must be a string and may come only at the start or after a comma.
      if (c != '"' || (st != tokenObjectStart && st != tokenObjectKey)) return R::Fail(tokenError(c, st));
      std::string key;
      if (auto e = string(key); !e.empty()) return R::Fail(e);
      skipSpace();
      if (p_ >= s_.size()) return R::Fail("EOF");
      c = static_cast<unsigned char>(s_[p_]);
      if (c != ':') return R::Fail(tokenError(c, tokenObjectColon));
      ++p_;
      auto v = value(tokenObjectValue, depth);
      if (!v) return v;
      attrs[key] = *v;
      st = tokenObjectComma;
    }
  }

  // A string, number or literal, scanned as the reference's scanner does.
  R scalar() {
    unsigned char c = static_cast<unsigned char>(s_[p_]);
    if (c == '"') {
      std::string out;
      if (auto e = string(out); !e.empty()) return R::Fail(e);
      return Value::StringVal(out);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    // Compares the literal character by character. A mismatch names both the found and the
    // expected character, and running out of text gives "unexpected EOF".
    static const std::pair<const char*, int> kLiterals[] = {{"true", 1}, {"false", 2}, {"null", 3}};
    for (const auto& [word, kind] : kLiterals) {
      if (c != static_cast<unsigned char>(word[0])) continue;
      size_t n = std::char_traits<char>::length(word);
      for (size_t i = 1; i < n; ++i) {
        if (p_ + i >= s_.size()) return R::Fail("unexpected EOF");
        if (s_[p_ + i] != word[i]) {
          return R::Fail("invalid character " + quoteChar(static_cast<unsigned char>(s_[p_ + i])) + " in literal " +
                         word + " (expecting " + quoteChar(static_cast<unsigned char>(word[i])) + ")");
        }
      }
      p_ += n;
      if (kind == 3) return Value::Null(Type::Dynamic());
      return Value::BoolVal(kind == 1);
    }
    return R::Fail(tokenError(c, tokenTop));
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Follows JSON's number grammar: an optional '-', then a single 0 or a run of digits, then a
  // fraction and an exponent, each needing at least one digit. In "01" only the "0" is read here,
  // and Document then reports extraneous data.
  R number() {
    size_t start = p_;
    auto fail = [&](const char* where) {
      if (p_ >= s_.size()) return R::Fail("unexpected EOF");
      return R::Fail("invalid character " + quoteChar(static_cast<unsigned char>(s_[p_])) + " " + where);
    };
    if (s_[p_] == '-') {
      ++p_;
      if (p_ >= s_.size() || !digit(s_[p_])) return fail("in numeric literal");
    }
    if (s_[p_] == '0') {
      ++p_;
    } else {
      while (p_ < s_.size() && digit(s_[p_])) ++p_;
    }
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      if (p_ >= s_.size() || !digit(s_[p_])) return fail("after decimal point in numeric literal");
      while (p_ < s_.size() && digit(s_[p_])) ++p_;
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (p_ >= s_.size() || !digit(s_[p_])) return fail("in exponent of numeric literal");
      while (p_ < s_.size() && digit(s_[p_])) ++p_;
    }
    auto n = Number::Parse(s_.substr(start, p_ - start));
    if (!n) return R::Fail("invalid number");
    return Value::NumberVal(*n);
  }

  // Reads the string at p_ (at its quote) into out; the error text or "".
  std::string string(std::string& out) {
    ++p_;
    while (true) {
      if (p_ >= s_.size()) return "unexpected EOF";
      unsigned char c = static_cast<unsigned char>(s_[p_]);
      if (c == '"') {
        ++p_;
        return "";
      }
      if (c < 0x20) return "invalid character " + quoteChar(c) + " in string literal";
      if (c != '\\') {
        size_t len;
        char32_t r = DecodeRune(s_.substr(p_), &len);
        // Only an invalid byte is replaced. A real U+FFFD in the text decodes with length 3 and is
        // copied as it is.
        if (r == 0xFFFD && len == 1 && c >= 0x80) out += "\uFFFD";
        else out.append(s_.substr(p_, len));
        p_ += len;
        continue;
      }
      ++p_;
      if (p_ >= s_.size()) return "unexpected EOF";
      char e = s_[p_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto hex4 = [&](char32_t& r) -> std::string {
            r = 0;
            for (int i = 0; i < 4; ++i) {
              if (p_ >= s_.size()) return "unexpected EOF";
              int h = HexDigitValue(s_[p_]);
              if (h < 0) {
                return "invalid character " + quoteChar(static_cast<unsigned char>(s_[p_])) +
                       " in \\u hexadecimal character escape";
              }
              r = r * 16 + static_cast<char32_t>(h);
              ++p_;
            }
            return "";
          };
          char32_t r;
          if (auto err = hex4(r); !err.empty()) return err;
          if (r >= 0xD800 && r < 0xDC00 && p_ + 1 < s_.size() && s_[p_] == '\\' && s_[p_ + 1] == 'u') {
            size_t save = p_;
            p_ += 2;
            char32_t lo;
            if (auto err = hex4(lo); !err.empty()) return err;
            if (lo >= 0xDC00 && lo < 0xE000) {
              r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              p_ = save;
              r = 0xFFFD;
            }
          } else if (r >= 0xD800 && r < 0xE000) {
            r = 0xFFFD;
          }
          AppendRune(out, r);
          break;
        }
        default:
          return "invalid character " + quoteChar(static_cast<unsigned char>(e)) + " in string escape code";
      }
    }
  }

  // A view only: the text must outlive the Reader.
  std::string_view s_;
  size_t p_ = 0;
};

}  // namespace

// A fresh Reader for each call, so no state carries over between documents.
Result<Value, std::string> DecodeJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace cw::hclfuncs
