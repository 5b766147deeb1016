// Editable files: parsing tokens into bodies, attributes and blocks, edits, and writing back.
#include "hcl/write/brackets.h"
#include "hcl/write/file.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/parser.h"
#include "hcl/write/format.h"
#include "support/text.h"

namespace cw::hcl::write {

namespace {

using T = TokenType;

// Positive for an opener and negative for a closer, so a running sum gives the current nesting
// depth. restOfLine uses that sum to keep a multi-line expression in one item.
int bracketChange(T t) { return internal::BracketChange(t); }

// A line ends either at a Newline token or at a comment whose bytes end in '\n', because a line
// comment carries its own line break. layOutAt uses this to find where lines start, and parseBody
// uses it to split an attribute's tail.
bool endsLine(const WToken& t) {
  return t.type == T::Newline || (t.type == T::Comment && !t.bytes.empty() && t.bytes.back() == '\n');
}

// The text of a quoted string literal for s: escapes for quote, backslash and
// line controls, doubled `$`/`%` before `{` so no template sequence starts,
// \uXXXX or \UXXXXXXXX for what is not printable. Invalid UTF-8 becomes U+FFFD.
std::string escapeQuoted(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t cp = 0;
    // utf8proc_iterate decodes one code point and returns the number of bytes it used, or a value
    // of zero or less when the bytes there are not valid UTF-8.
    utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // On an invalid sequence the code skips exactly one byte, so decoding picks up again at the
    // next byte. For example, a lone 0xFF byte yields one U+FFFD.
    if (n <= 0) {
      cp = 0xFFFD;
      n = 1;
    }
    switch (cp) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '$':
      case '%':
        out += static_cast<char>(cp);
        // The marker is doubled only when the next byte is '{'. So "${x}" becomes "$${x}", while
        // "$x" and "100%" stay as they are. Reading s[i + 1] is correct here because '$' and '%'
        // decode from one byte, so n is 1.
        if (i + 1 < s.size() && s[i + 1] == '{') out += static_cast<char>(cp);
        break;
      default:
        if (!cw::IsPrintable(cp)) {
          char buf[16];
          if (cp < 0x10000) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
          } else {
            std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
          }
          out += buf;
        } else {
          utf8proc_uint8_t enc[4];
          // The code point is re-encoded, not copied, so an invalid byte comes out as the UTF-8
          // encoding of U+FFFD.
          utf8proc_ssize_t len = utf8proc_encode_char(cp, enc);
          out.append(reinterpret_cast<const char*>(enc), static_cast<size_t>(len));
        }
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

// Only the opening quote carries `spaces`. An empty string gives just the two quote tokens, with
// no QuotedLit between them.
void appendQuoted(WTokens& out, std::string_view s, int spaces) {
  out.push_back({T::OQuote, "\"", spaces});
  std::string lit = escapeQuoted(s);
  if (!lit.empty()) out.push_back({T::QuotedLit, std::move(lit), 0});
  out.push_back({T::CQuote, "\"", 0});
}

std::string numberText(const Number& n) {
  // Infinities and zeros are spelled here before ToString is called, so a negative zero keeps its
  // sign as "-0".
  if (n.IsInfinity()) return n.Sign() < 0 ? "-Inf" : "+Inf";
  if (n.IsZero()) return n.SignBit() ? "-0" : "0";
  return n.ToString();
}

void appendValue(WTokens& out, const Value& v) {
  const Type& t = v.type();
  // Null is tested before the type, so a null of any type is written as `null`. Every token is
  // pushed with 0 spaces; layOutAt sets the real spacing afterwards.
  if (v.IsNull()) {
    out.push_back({T::Ident, "null", 0});
  } else if (t.IsBool()) {
    out.push_back({T::Ident, v.AsBool() ? "true" : "false", 0});
  } else if (t.IsNumber()) {
    out.push_back({T::NumberLit, numberText(v.AsNumber()), 0});
  } else if (t.IsString()) {
    appendQuoted(out, v.AsString(), 0);
  } else if (t.IsSequence()) {
    out.push_back({T::OBrack, "[", 0});
    bool first = true;
    for (const Value& e : v.Elements()) {
      // Commas go only between elements, so there is no trailing comma and an empty sequence
      // writes `[]`.
      if (!first) out.push_back({T::Comma, ",", 0});
      first = false;
      appendValue(out, e);
    }
    out.push_back({T::CBrack, "]", 0});
  } else {
    // Maps and objects.
    out.push_back({T::OBrace, "{", 0});
    // The line break after `{` is added only when there are entries, so an empty map or object
    // writes `{}`.
    if (v.Length() > 0) out.push_back({T::Newline, "\n", 0});
    for (const auto& [key, elem] : v.Entries()) {
      // Keys that are valid identifiers are written bare and the rest quoted; for example, `a b`
      // becomes "a b". Entries() is sorted by key, so the output order is deterministic.
      if (IsValidIdentifier(key)) {
        out.push_back({T::Ident, key, 0});
      } else {
        appendQuoted(out, key, 0);
      }
      out.push_back({T::Equal, "=", 0});
      appendValue(out, elem);
      out.push_back({T::Newline, "\n", 0});
    }
    out.push_back({T::CBrace, "}", 0});
  }
}

// Lays added tokens out canonically, then shifts every line right by the
// indentation of the body they go into.
void layOutAt(WTokens& toks, int depth) {
  std::vector<LayoutToken> lay;
  lay.reserve(toks.size());
  // LayOut works on LayoutToken. The copy keeps the same indexes as toks, so lay[i] gives the
  // spacing for toks[i].
  for (const WToken& t : toks) lay.push_back({t.type, t.bytes, t.spaces});
  LayOut(lay);
  bool line_start = true;
  for (size_t i = 0; i < toks.size(); ++i) {
    toks[i].spaces = lay[i].spaces;
    // The first token of each line gets 2 * depth extra spaces; at depth 2 that is 4. Newline
    // tokens get none, so blank lines carry no trailing spaces. line_start begins true, so the
    // very first token is indented too.
    if (line_start && toks[i].type != T::Newline) toks[i].spaces += 2 * depth;
    line_start = endsLine(toks[i]);
  }
}

std::string unquoteLabel(const WTokens& label) {
  std::string out;
  for (const WToken& t : label) {
    // A bare identifier label is returned as written.
    if (t.type == T::Ident) return t.bytes;
    if (t.type != T::QuotedLit) continue;
    // Undo the escapes a label can hold.
    const std::string& s = t.bytes;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) {
        char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      } else if ((s[i] == '$' || s[i] == '%') && i + 2 < s.size() && s[i + 1] == s[i] && s[i + 2] == '{') {
        // This turns `$${` back into `${`. It appends one marker and skips the second; the loop's
        // ++i moves to the `{`, which the next pass copies. So "$${" gives "${".
        out += s[i++];
      } else {
        out += s[i];
      }
    }
  }
  return out;
}

}  // namespace

Result<WTokens, std::string> TokensForValue(const Value& v) {
  // The value is checked before any token is produced, so a failure yields no partial output.
  if (!v.IsWhollyKnown()) return Result<WTokens, std::string>::Fail("cannot produce tokens for unknown value");
  WTokens out;
  // Marks are removed at every depth, so marked and sensitive values are written like any other.
  // The layout is at depth 0; SetAttributeValue lays the result out again at the body's depth.
  appendValue(out, v.UnmarkedDeep());
  layOutAt(out, 0);
  return out;
}

std::string WriteTokens(const WTokens& tokens) {
  std::string out;
  for (const WToken& t : tokens) {
    // Negative blank counts are written as zero spaces.
    out.append(static_cast<size_t>(std::max(0, t.spaces)), ' ');
    out += t.bytes;
  }
  return out;
}

// ---- Tree ------------------------------------------------------------------

struct Body::Item {
  // parseBody and the Append methods fill exactly one of these three fields. WriteTo checks attr
  // first, then block, and otherwise writes the tokens.
  WTokens tokens;  // loose tokens: comments, blank lines, unparsable lines
  std::unique_ptr<Attribute> attr;
  std::unique_ptr<Block> block;
};

Body::Body() = default;
Body::Body(Body&&) noexcept = default;
Body& Body::operator=(Body&&) noexcept = default;
Body::~Body() = default;

void Body::appendItem(Item item) { items_.push_back(std::move(item)); }

const Attribute* Body::GetAttribute(std::string_view name) const {
  for (const Item& it : items_) {
    // This is a linear scan, so when a name repeats, the first attribute with that name wins.
    if (it.attr && it.attr->name_ == name) return it.attr.get();
  }
  return nullptr;
}

Result<bool, std::string> Body::SetAttributeValue(std::string_view name, const Value& v) {
  // On failure the method returns here, before items_ is touched.
  auto toks = TokensForValue(v);
  if (!toks) return Result<bool, std::string>::Fail(toks.error());
  WTokens line;
  line.push_back({T::Ident, std::string(name), 0});
  line.push_back({T::Equal, "=", 0});
  size_t expr_begin = line.size();
  for (const WToken& t : *toks) line.push_back(t);
  size_t expr_end = line.size();
  line.push_back({T::Newline, "\n", 0});
  // The whole line is laid out together at the body's depth, so a new attribute line is indented
  // like its neighbours.
  layOutAt(line, depth_);

  for (Item& it : items_) {
    if (it.attr && it.attr->name_ == name) {
      // For an existing attribute only the expression is swapped; the name, the `=` and any
      // trailing comment stay. The new first token keeps the old spacing after `=`, or 1 if the
      // old expression was empty.
      int first_spaces = it.attr->expr_.empty() ? 1 : it.attr->expr_.front().spaces;
      it.attr->expr_.assign(line.begin() + static_cast<long>(expr_begin), line.begin() + static_cast<long>(expr_end));
      if (!it.attr->expr_.empty()) it.attr->expr_.front().spaces = first_spaces;
      return true;
    }
  }
  auto attr = std::make_unique<Attribute>();
  attr->name_ = std::string(name);
  // The laid-out line is split at expr_begin and expr_end into three runs, so later edits can
  // replace expr_ alone.
  attr->before_expr_.assign(line.begin(), line.begin() + static_cast<long>(expr_begin));
  attr->expr_.assign(line.begin() + static_cast<long>(expr_begin), line.begin() + static_cast<long>(expr_end));
  attr->after_expr_.assign(line.begin() + static_cast<long>(expr_end), line.end());
  Item item;
  item.attr = std::move(attr);
  appendItem(std::move(item));
  return true;
}

std::vector<Block*> Body::Blocks() {
  // Items hold their blocks by unique_ptr, so these pointers stay valid while items_ grows.
  std::vector<Block*> out;
  for (Item& it : items_) {
    if (it.block) out.push_back(it.block.get());
  }
  return out;
}

std::vector<const Block*> Body::Blocks() const {
  std::vector<const Block*> out;
  for (const Item& it : items_) {
    if (it.block) out.push_back(it.block.get());
  }
  return out;
}

Block* Body::FirstMatchingBlock(std::string_view type, const std::vector<std::string>& labels) {
  for (Block* b : Blocks()) {
    // Labels() unescapes on every comparison, so bare and quoted labels that share a value count
    // as equal.
    if (b->type_ == type && b->Labels() == labels) return b;
  }
  return nullptr;
}

Block& Body::AppendNewBlock(std::string_view type, const std::vector<std::string>& labels) {
  auto b = std::make_unique<Block>();
  b->type_ = std::string(type);
  // The type token and the closing brace are both indented 2 * depth_. The body is one level
  // deeper, so attributes added inside get 2 more spaces.
  b->type_tok_.push_back({T::Ident, std::string(type), 2 * depth_});
  b->SetLabels(labels);
  b->open_ = {{T::OBrace, "{", 1}, {T::Newline, "\n", 0}};
  b->close_ = {{T::CBrace, "}", 2 * depth_}, {T::Newline, "\n", 0}};
  b->body_.depth_ = depth_ + 1;
  Item item;
  item.block = std::move(b);
  appendItem(std::move(item));
  // The returned reference points into a unique_ptr, so it stays valid across later appends.
  return *items_.back().block;
}

void Body::AppendNewline() {
  Item item;
  item.tokens.push_back({T::Newline, "\n", 0});
  appendItem(std::move(item));
}

void Body::WriteTo(std::string& out) const {
  for (const Item& it : items_) {
    if (it.attr) {
      // Each item is written from its own runs in order. Because parsing stores every source token
      // in some run, an unedited tree reproduces its token stream.
      out += WriteTokens(it.attr->before_expr_);
      out += WriteTokens(it.attr->expr_);
      out += WriteTokens(it.attr->after_expr_);
    } else if (it.block) {
      it.block->WriteTo(out);
    } else {
      out += WriteTokens(it.tokens);
    }
  }
}

std::vector<std::string> Block::Labels() const {
  std::vector<std::string> out;
  for (const WTokens& l : labels_) out.push_back(unquoteLabel(l));
  return out;
}

void Block::SetLabels(const std::vector<std::string>& labels) {
  labels_.clear();
  for (const std::string& l : labels) {
    WTokens run;
    // Each label is written as a quoted string with one space before it, even if it was bare
    // before.
    appendQuoted(run, l, 1);
    labels_.push_back(std::move(run));
  }
}

void Block::WriteTo(std::string& out) const {
  out += WriteTokens(type_tok_);
  for (const WTokens& l : labels_) out += WriteTokens(l);
  out += WriteTokens(open_);
  body_.WriteTo(out);
  out += WriteTokens(close_);
}

std::string File::Bytes() const {
  std::string out;
  body_.WriteTo(out);
  // The tail follows the root body; it holds any tokens left unparsed and finally the EOF token,
  // whose blanks are the trailing whitespace.
  out += WriteTokens(tail_);
  return out;
}

File NewEmptyFile() { return File(); }

// ---- Parsing ---------------------------------------------------------------

// Builds the tree from the token stream: attributes are a name, `=` and the
// tokens up to the line break at bracket depth zero; blocks are a name, labels
// and a brace-delimited body. Anything else on a line is kept as loose tokens.
struct Parser {
  WTokens toks;  // without EOF
  size_t pos = 0;
  // At this nesting depth a block header is no longer parsed as a block. restOfLine then keeps the
  // whole block as loose tokens by bracket counting, which bounds recursion.
  int depth_limit = 512;

  // This is a bounds-checked lookahead, so reading past the end gives false instead of indexing
  // out of range.
  bool at(T t, size_t ahead = 0) const { return pos + ahead < toks.size() && toks[pos + ahead].type == t; }

  // Index just past the labels and at the `{` of a block header starting at
  // pos, or 0 when the line is not a block header.
  size_t blockOpen() const {
    // A header is the type name, then any mix of bare and quoted labels, then `{`; for `resource
    // "a" b {` this returns the index of the `{`. That index is at least pos + 1, so 0 cannot be a
    // real result.
    size_t i = pos + 1;
    while (i < toks.size()) {
      T t = toks[i].type;
      if (t == T::OBrace) return i;
      if (t == T::Ident) {
        ++i;
      } else if (t == T::OQuote) {
        ++i;
        while (i < toks.size() && toks[i].type == T::QuotedLit) ++i;
        // A quoted label must close right after its literal parts. Anything else inside it, such
        // as an interpolation, means the line is not a header.
        if (i >= toks.size() || toks[i].type != T::CQuote) return 0;
        ++i;
      } else {
        return 0;
      }
    }
    return 0;
  }

  // Tokens up to and including the end of the line at depth zero; stops
  // before a `}` that closes the enclosing body.
  WTokens restOfLine(bool stop_at_close) {
    WTokens out;
    int depth = 0;
    while (pos < toks.size()) {
      const WToken& t = toks[pos];
      if (stop_at_close && depth == 0 && t.type == T::CBrace) break;
      // The depth counts brackets, so a list spanning several lines stays in one run until its
      // closer brings the depth back to zero.
      depth += bracketChange(t.type);
      out.push_back(t);
      ++pos;
      if (depth <= 0 && endsLine(t)) break;
    }
    return out;
  }

  void parseBody(Body& body, int depth, bool nested) {
    body.depth_ = depth;
    while (pos < toks.size()) {
      const WToken& t = toks[pos];
      // A nested body returns at `}` without consuming it, so the caller can store it in close_.
      if (nested && t.type == T::CBrace) return;
      Body::Item item;
      if (t.type == T::Ident && at(T::Equal, 1)) {
        auto attr = std::make_unique<Attribute>();
        attr->name_ = t.bytes;
        attr->before_expr_ = {toks[pos], toks[pos + 1]};
        pos += 2;
        WTokens rest = restOfLine(nested);
        size_t end = rest.size();
        if (end > 0 && endsLine(rest[end - 1])) --end;
        if (end > 0 && rest[end - 1].type == T::Comment) --end;
        attr->expr_.assign(rest.begin(), rest.begin() + static_cast<long>(end));
        attr->after_expr_.assign(rest.begin() + static_cast<long>(end), rest.end());
        item.attr = std::move(attr);
      } else if (t.type == T::Ident && depth < depth_limit && blockOpen() != 0) {
        size_t open = blockOpen();
        auto b = std::make_unique<Block>();
        b->type_ = t.bytes;
        b->type_tok_ = {t};
        size_t i = pos + 1;
        while (i < open) {
          WTokens label;
          if (toks[i].type == T::Ident) {
            label.push_back(toks[i++]);
          } else {
            // blockOpen already found a closing quote for this label, so this loop stops at it.
            do label.push_back(toks[i++]);
            while (label.back().type != T::CQuote);
          }
          b->labels_.push_back(std::move(label));
        }
        b->open_ = {toks[open]};
        pos = open + 1;
        if (at(T::Newline)) b->open_.push_back(toks[pos++]);
        parseBody(b->body_, depth + 1, true);
        // If input ends without `}`, close_ stays empty and nothing is invented on write.
        if (at(T::CBrace)) {
          b->close_.push_back(toks[pos++]);
          if (at(T::Newline)) b->close_.push_back(toks[pos++]);
        }
        item.block = std::move(b);
      } else {
        item.tokens = restOfLine(nested);
      }
      body.appendItem(std::move(item));
    }
  }
};

ParseResult ParseConfig(std::string_view src, FileName filename) {
  ParseResult r;
  // The diagnostics are the syntax parser's, so callers see exactly the
  // problems a parse of the same text reports; the tree is built from tokens.
  r.diags = syntax::ParseConfig(src, filename.str()).diags;
  LexResult lexed = LexConfig(src, filename);
  Parser p;
  int64_t last = 0;
  for (const Token& t : lexed.tokens) {
    // The byte gap between tokens becomes the blank count. A token ending at 10 with the next
    // starting at 12 gives 2 spaces, and a tab also counts as one space. max keeps overlaps at
    // zero.
    int gap = static_cast<int>(std::max<int64_t>(0, t.range.start.byte - last));
    last = t.range.end.byte;
    if (t.type == T::EOF_) {
      p.toks.push_back({T::EOF_, "", gap});
      break;
    }
    p.toks.push_back({t.type, std::string(t.bytes), gap});
  }
  // EOF is taken off before parsing and appended last to the tail, so its gap of trailing blanks
  // is written after everything else. Empty input gets an EOF with no blanks.
  WToken eof = p.toks.empty() ? WToken{T::EOF_, "", 0} : p.toks.back();
  if (!p.toks.empty()) p.toks.pop_back();
  p.parseBody(r.file.body_, 0, false);
  // parseBody stops early only at an unmatched `}`; keep the rest verbatim.
  while (p.pos < p.toks.size()) r.file.tail_.push_back(p.toks[p.pos++]);
  r.file.tail_.push_back(eof);
  return r;
}

}  // namespace cw::hcl::write
