// The JSON parser: tokens to a tree of values, recovering after errors as the reference does.
#include "hcl/json/parser.h"

#include <optional>
#include <string>
#include <vector>

#include "hcl/eval/context.h"
#include "hcl/json/literals.h"
#include "hcl/json/scanner.h"
#include "hcl/syntax/message_text.h"

namespace cw::hcl::json {

namespace {

using detail::Scanner;
using detail::Token;
using detail::TokenType;

constexpr const char* kValueStart =
    "A JSON value must start with a brace, a bracket, a number, a string, or a keyword.";

// Recursive descent over the scanner's single token of lookahead. Nodes go into the tree's arena
// and diagnostics into `diags_`. A sub-parser that fails returns nullptr, and parseValue turns
// that into an Invalid node.
class Parser {
 public:
  // `src` must outlive the tree's use of it, because token bytes and undecoded string values are
  // views into it; ParseFile passes the tree's own copy of the source.
  Parser(std::string_view src, FileName filename, Tree& tree, Diagnostics& diags)
      : sc_(src, filename), tree_(tree), diags_(diags) {}

  // The root value (never null). Text after a value that parsed cleanly is
  // an error of its own.
  const Node* ParseRoot() {
    const Node* root = parseValue();
    // Trailing text is reported only when nothing went wrong so far, so a broken value does not
    // also produce a follow-on complaint. For example, `{"a":1} x` reports the `x`, but `{"a" 1}
    // 2` reports only the missing colon.
    if (diags_.empty() && sc_.Peek().type != TokenType::Eof) {
      error("Extraneous data after value", "Extra characters appear after the JSON value.",
            sc_.Peek().range);
    }
    return root;
  }

 private:
  void error(const char* summary, std::string detail, const Range& subject,
             std::optional<Range> context = std::nullopt) {
    diags_.Add(Diagnostic{Severity::Error, summary, std::move(detail), subject, context});
  }

  // Allocates a T in the tree's arena and stamps it with T's own kind and the given range.
  template <class T>
  T* make(const Range& range) {
    T* n = tree_.arena.New<T>();
    n->kind = T::kKind;
    n->range = range;
    return n;
  }

  const Node* invalid(const Range& range) {
    Node* n = tree_.arena.New<Node>();
    n->kind = Kind::Invalid;
    n->range = range;
    return n;
  }

  // Never null: a value that fails to parse is an Invalid node at the token
  // where it started.
  const Node* parseValue() {
    // The token is only peeked here. Each sub-parser reads its own first token, and the error
    // cases below leave the token for the caller. For example, in `{"a":}` the `}` gives "Missing
    // JSON value" but stays unread, so parseObject still closes the object.
    const Token tok = sc_.Peek();
    const Node* n = nullptr;
    switch (tok.type) {
      case TokenType::BraceO:
      case TokenType::BrackO:
        // `depth_` counts the objects and arrays open now, so with a limit of 500 the 501st opener
        // is skipped instead of parsed.
        if (depth_ >= kMaxNestingDepth) {
          skipTooDeep();
        } else {
          depth_++;
          n = tok.type == TokenType::BraceO ? parseObject() : parseArray();
          depth_--;
        }
        break;
      case TokenType::Number: n = parseNumber(); break;
      case TokenType::String: n = parseString(); break;
      case TokenType::Keyword: n = parseKeyword(); break;
      case TokenType::BraceC: error("Missing JSON value", kValueStart, tok.range); break;
      case TokenType::BrackC: error("Missing array element value", kValueStart, tok.range); break;
      case TokenType::Eof:
        error("Missing value", "The JSON data ends prematurely.", tok.range);
        break;
      default: error("Invalid start of value", kValueStart, tok.range); break;
    }
    return n ? n : invalid(tok.range);
  }

  // Past the nesting limit: one diagnostic, then the whole bracketed value
  // is skipped.
  void skipTooDeep() {
    // The opener is consumed here. After it, braces and brackets of either kind are counted alike
    // until the count returns to zero or the text ends; `n` stays null, so the result is an
    // Invalid node.
    const Token open = sc_.Read();
    error("Nesting too deep",
          "This value is nested more than " + std::to_string(kMaxNestingDepth) +
              " levels deep, which is more than this parser supports.",
          open.range);
    int level = 1;
    while (level > 0) {
      const Token t = sc_.Read();
      switch (t.type) {
        case TokenType::BraceO: case TokenType::BrackO: level++; break;
        case TokenType::BraceC: case TokenType::BrackC: level--; break;
        case TokenType::Eof: return;
        default: break;
      }
    }
  }

  // After an error inside an object or array: reads on to what looks like
  // its end. `tok` is the token already read. As the reference does, a
  // nested pair of brackets of the same kind also ends the skipping.
  void recover(Token tok, TokenType open, TokenType close) {
    // Level 1 stands for the construct being parsed. When `tok` is that construct's own closer,
    // the count drops to 0 and the function returns at once with it consumed. An opener raises the
    // count to 2, and its matching closer brings it back to 1 and stops. The token after the
    // stopping closer is left unread, and closers of the other kind are ignored.
    int level = 1;
    while (true) {
      if (tok.type == open) {
        level++;
      } else if (tok.type == close) {
        level--;
        if (level <= 1) return;
      } else if (tok.type == TokenType::Eof) {
        return;
      }
      tok = sc_.Read();
    }
  }

  const Node* parseObject() {
    const Token open = sc_.Read();
    // Entries of nested objects are pushed after this index and are cut back when those objects
    // finish, so this object's entries always start at `first`.
    const size_t first = attrs_.size();
    // Gives the scratch entries back on every way out.
    struct Truncate {
      std::vector<ObjectAttr>& v;
      size_t n;
      ~Truncate() { v.resize(n); }
    } truncate{attrs_, first};

    while (sc_.Peek().type != TokenType::BraceC) {
      // The key is parsed as a full value, so a non-string key has already been consumed, with its
      // own diagnostics, before it is rejected. For example, `{1:2}` stops at `:` after the Number
      // node.
      const Node* key = parseValue();
      const auto* name = key->As<StringNode>();
      if (!name) {
        error("Invalid object property name", "A JSON object property name must be a string",
              key->StartRange());
        return nullptr;
      }
      // This token is consumed even when it is not a colon, and `recover` then starts from it.
      const Token colon = sc_.Read();
      if (colon.type != TokenType::Colon) {
        recover(colon, TokenType::BraceO, TokenType::BraceC);
        // A comma or closing brace right after a name means the value itself is absent, not just
        // its colon.
        if (colon.type == TokenType::BraceC || colon.type == TokenType::Comma) {
          error("Missing object value",
                "A JSON object attribute must have a value, introduced by a colon.", colon.range);
        } else if (colon.type == TokenType::Equals) {
          error("Missing property value colon",
                "JSON uses a colon as its name/value delimiter, not an equals sign.", colon.range);
        } else {
          error("Missing property value colon",
                "A colon must appear between an object property's name and its value.",
                colon.range);
        }
        return nullptr;
      }
      const Node* value = parseValue();
      // Invalid values are kept too, so the object still lists every property that had a colon.
      attrs_.push_back(ObjectAttr{name, value});
      const TokenType next = sc_.Peek().type;
      if (next == TokenType::Comma) {
        const Token comma = sc_.Read();
        // In `{"a":1,}` the comma is consumed and the error points at it. The closing brace is
        // left unread for the caller.
        if (sc_.Peek().type == TokenType::BraceC) {
          error("Trailing comma in object",
                "JSON does not permit a trailing comma after the final property in an object.",
                comma.range);
          return nullptr;
        }
        continue;
      }
      if (next == TokenType::BraceC) break;
      if (next == TokenType::Eof) {
        error("Unclosed object", "No closing brace was found for this JSON object.", open.range);
        return nullptr;
      }
      if (next == TokenType::BrackC) {
        // The bracket is consumed, so the diagnostic's range is that of the token following it.
        sc_.Read();
        error("Mismatched braces", "A JSON object must be closed with a brace, not a bracket.",
              sc_.Peek().range);
        return nullptr;
      }
      // Recovery starts with the unexpected token itself. The diagnostic then lands on the token
      // where skipping stopped, which for `{"a":1 "b":2}` is the one after the final brace.
      recover(sc_.Read(), TokenType::BraceO, TokenType::BraceC);
      error("Missing attribute seperator comma",
            "A comma must appear between each property definition in an object.",
            sc_.Peek().range);
      return nullptr;
    }
    const Token close = sc_.Read();
    auto* obj = make<ObjectNode>(RangeBetween(open.range, close.range));
    obj->open_range = open.range;
    obj->close_range = close.range;
    // Uses the same scratch-tail scheme as parseObject, so nested arrays append after `first` and
    // are truncated on exit.
    obj->attrs = tree_.arena.CopyList(attrs_, first);
    return obj;
  }

  const Node* parseArray() {
    const Token open = sc_.Read();
    const size_t first = values_.size();
    struct Truncate {
      std::vector<const Node*>& v;
      size_t n;
      ~Truncate() { v.resize(n); }
    } truncate{values_, first};

    while (sc_.Peek().type != TokenType::BrackC) {
      // Invalid elements are kept in their positions, so indexes of later elements stay right.
      values_.push_back(parseValue());
      const TokenType next = sc_.Peek().type;
      if (next == TokenType::Comma) {
        const Token comma = sc_.Read();
        if (sc_.Peek().type == TokenType::BrackC) {
          error("Trailing comma in array",
                "JSON does not permit a trailing comma after the final value in an array.",
                comma.range);
          return nullptr;
        }
        continue;
      }
      if (next == TokenType::BrackC) break;
      recover(sc_.Read(), TokenType::BrackO, TokenType::BrackC);
      // `next` is the type seen before recovery. After `recover`, Peek shows a later token, and
      // that later token is what the error's range names.
      switch (next) {
        case TokenType::Colon:
          error("Invalid array value", "A colon is not used to introduce values in a JSON array.",
                sc_.Peek().range);
          break;
        // `recover` returns at once on Eof, so only the array's opening bracket is left to point
        // at.
        case TokenType::Eof:
          error("Unclosed object", "No closing bracket was found for this JSON array.",
                open.range);
          break;
        case TokenType::BraceC:
          error("Mismatched brackets", "A JSON array must be closed with a bracket, not a brace.",
                sc_.Peek().range);
          break;
        default:
          error("Missing attribute seperator comma",
                "A comma must appear between each value in an array.", sc_.Peek().range);
          break;
      }
      return nullptr;
    }
    const Token close = sc_.Read();
    auto* arr = make<ArrayNode>(RangeBetween(open.range, close.range));
    arr->open_range = open.range;
    arr->values = tree_.arena.CopyList(values_, first);
    return arr;
  }

  const Node* parseNumber() {
    const Token tok = sc_.Read();
    // Only the syntax is checked; NumberNode keeps the raw token text, and no value is computed
    // here.
    if (!detail::IsValidNumber(tok.bytes)) {
      error("Invalid JSON number", "There is a syntax error in the given JSON number.", tok.range);
      return nullptr;
    }
    auto* n = make<NumberNode>(tok.range);
    n->text = tok.bytes;
    return n;
  }

  const Node* parseString() {
    const Token tok = sc_.Read();
    bool needsDecoding = false;
    size_t offset = 0;
    if (!detail::CheckString(tok.bytes, needsDecoding, offset)) {
      // The reference places the error by byte offset, also in columns.
      Range at = tok.range;
      // Example: for an unterminated `"ab` at byte 10, column 11, the offset is the token's
      // length, 3. The subject becomes the one-byte range from byte 13, column 14 to byte 14,
      // column 15, just past the token.
      at.start.byte += static_cast<int32_t>(offset);
      at.start.column += static_cast<int32_t>(offset);
      at.end = at.start;
      at.end.byte++;
      at.end.column++;
      std::optional<Range> context;
      // The whole token is attached as context only when the pinpointed range differs from it.
      if (!(at == tok.range)) context = tok.range;
      error("Invalid JSON string", "There is a syntax error in the given JSON string.", at, context);
      return nullptr;
    }
    auto* n = make<StringNode>(tok.range);
    n->tree = &tree_;
    if (needsDecoding) {
      n->value = tree_.arena.CopyString(detail::DecodeString(tok.bytes));
    } else {
      // Without decoding, CheckString succeeded with both quotes present and nothing after the
      // closing one, so dropping the first and last byte leaves exactly the content as a view into
      // the source.
      n->value = tok.bytes.substr(1, tok.bytes.size() - 2);
    }
    return n;
  }

  const Node* parseKeyword() {
    const Token tok = sc_.Read();
    const std::string_view word = tok.bytes;
    // Matching is case-sensitive, so `True` falls through to the suggestion path below.
    if (word == "true" || word == "false") {
      auto* n = make<BoolNode>(tok.range);
      n->value = word == "true";
      return n;
    }
    if (word == "null") return make<NullNode>(tok.range);
    // These JavaScript words get their own message and no suggestion.
    if (word == "undefined" || word == "NaN" || word == "Infinity") {
      error("Invalid JSON keyword",
            "The JavaScript identifier " + syntax::QuoteForMessage(word) +
                " cannot be used in JSON.",
            tok.range);
      return nullptr;
    }
    std::string detail = syntax::QuoteForMessage(word) + " is not a valid JSON keyword.";
    const std::string suggestion = NameSuggestion(word, {"true", "false", "null"});
    // A hint is added only when NameSuggestion finds a close match among the three keywords.
    if (!suggestion.empty()) detail += " Did you mean " + syntax::QuoteForMessage(suggestion) + "?";
    error("Invalid JSON keyword", std::move(detail), tok.range);
    return nullptr;
  }

  Scanner sc_;
  Tree& tree_;
  Diagnostics& diags_;
  int depth_ = 0;
  // Items of the objects and arrays being parsed, innermost last; each
  // construct copies its own tail into the arena when it closes.
  std::vector<ObjectAttr> attrs_;
  // Arrays use the same scratch scheme as `attrs_`.
  std::vector<const Node*> values_;
};

}  // namespace

File ParseFile(std::string_view bytes, std::string_view filename) {
  auto tree = std::make_shared<Tree>();
  const FileName fn = FileName::Intern(filename);
  File file;
  // The size is compared as a signed 64-bit value against the limit.
  if (static_cast<int64_t>(bytes.size()) > kMaxSourceBytes) {
    // Positions would overflow; such a text is not a configuration.
    file.diags.Add(Diagnostic{Severity::Error, "File too large",
                              "The file is larger than this parser supports.",
                              Range{fn, {1, 1, 0}, {1, 1, 0}}, std::nullopt});
    bytes = {};
  }
  // The tree's copy must be in place before parsing, because the scanner, tokens and string nodes
  // all view it.
  tree->source.assign(bytes);
  const Node* root = Parser(tree->source, fn, *tree, file.diags).ParseRoot();
  // Only the root's kind is checked here; an array passes whatever its elements are.
  if (root->kind != Kind::Object && root->kind != Kind::Array) {
    file.diags.Add(Diagnostic{
        Severity::Error, "Root value must be object",
        "The root value in a JSON-based configuration must be either a JSON object or a JSON "
        "array of objects.",
        root->StartRange(), std::nullopt});
    // An empty stand-in, so that reading the body does not report the same
    // problem again in other words. Its closing brace is unset.
    auto* empty = tree->arena.New<ObjectNode>();
    empty->kind = Kind::Object;
    empty->range = Range{fn, {1, 1, 0}, {1, 1, 0}};
    empty->open_range = empty->range;
    root = empty;
  }
  tree->root = root;
  file.tree = tree;
  // This view stays valid as long as some holder of the tree (the File or its body) is alive.
  file.bytes = tree->source;
  file.body = MakeBody(tree, *root);
  return file;
}

}  // namespace cw::hcl::json
