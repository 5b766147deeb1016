// Reading a traversal from a string's text, token by token with the native lexer.
#include "hcl/json/traversal_text.h"

#include <string>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl::json::detail {

namespace {

// A cursor over native lexer tokens that hides Newline and Comment tokens. It expects the list to
// end with an EOF_ token, and it stays on that token, so reading past the end keeps returning
// EOF_.
class Reader {
 public:
  // Skipping at construction makes the first Peek show a meaningful token.
  explicit Reader(const Tokens& tokens) : tokens_(tokens) { skipNewlines(); }
  const Token& Peek() const { return tokens_[i_]; }
  const Token& Read() {
    const Token& t = tokens_[i_];
    if (t.type != TokenType::EOF_) ++i_;
    skipNewlines();
    return t;
  }

 private:
  void skipNewlines() {
    while (tokens_[i_].type == TokenType::Newline || tokens_[i_].type == TokenType::Comment) ++i_;
  }
  const Tokens& tokens_;
  size_t i_ = 0;
};

// Gives nothing when Number::Parse cannot read the literal, which makes the whole traversal
// unreadable.
std::optional<Value> numberKey(const Token& t) {
  auto n = Number::Parse(t.bytes);
  if (!n) return std::nullopt;
  return Value::NumberVal(*n);
}

// `"key"` after the opening quote was read: literal parts only.
std::optional<Value> quotedKey(Reader& r) {
  std::string key;
  Diagnostics diags;
  while (r.Peek().type == TokenType::QuotedLit) key += syntax::ParseStringLiteralToken(r.Read(), diags);
  if (r.Peek().type != TokenType::CQuote || diags.HasErrors()) return std::nullopt;
  r.Read();
  return Value::StringVal(key);
}

}  // namespace

// Lexing from `start` places every range inside the enclosing file. For example, `a.b[0]["c"]`
// yields Root a, Attr b, Index 0 and Index "c"; a lexer error or any other shape gives nothing.
std::optional<TraversalText> ParseTraversalText(std::string_view text, FileName filename, Pos start) {
  const LexResult lex = LexConfig(text, filename, start);
  if (lex.diags.HasErrors()) return std::nullopt;
  Reader r(lex.tokens);
  if (r.Peek().type != TokenType::Ident) return std::nullopt;
  TraversalText out;
  const Token& root = r.Read();
  out.root = root.bytes;
  out.traversal.push_back(Traverser{Traverser::Kind::Root, std::string(root.bytes), {}, root.range});
  while (true) {
    const TokenType next = r.Peek().type;
    if (next == TokenType::Dot) {
      const Token dot = r.Read();
      // The token after the dot is consumed whatever it is; anything other than a name or a number
      // rejects the text.
      const Token& name = r.Read();
      if (name.type == TokenType::Ident) {
        out.traversal.push_back(Traverser{Traverser::Kind::Attr, std::string(name.bytes), {},
                                          RangeBetween(dot.range, name.range)});
      } else if (name.type == TokenType::NumberLit) {
        auto key = numberKey(name);
        if (!key) return std::nullopt;
        out.traversal.push_back(
            Traverser{Traverser::Kind::Index, {}, *key, RangeBetween(dot.range, name.range)});
      } else {
        return std::nullopt;
      }
    } else if (next == TokenType::OBrack) {
      const Token open = r.Read();
      std::optional<Value> key;
      // The token inside the brackets is read whatever it is. For anything other than a number or
      // a quote, `key` stays empty and the check below rejects the text.
      const Token& k = r.Read();
      if (k.type == TokenType::NumberLit) {
        key = numberKey(k);
      } else if (k.type == TokenType::OQuote) {
        key = quotedKey(r);
      }
      if (!key || r.Peek().type != TokenType::CBrack) return std::nullopt;
      const Token close = r.Read();
      out.traversal.push_back(
          Traverser{Traverser::Kind::Index, {}, *key, RangeBetween(open.range, close.range)});
    } else if (next == TokenType::EOF_) {
      // Reaching EOF_ after whole steps is the only way to succeed.
      return out;
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace cw::hcl::json::detail
