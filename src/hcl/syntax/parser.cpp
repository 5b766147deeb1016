// Recursive-descent parser of the native syntax with the reference's error recovery.
//
// Recovery works as in the reference: once a syntax error has sent the
// parser skipping tokens, `recovery_` stays set for the rest of the parse;
// follow-on errors are then mostly suppressed, and callers that see an error
// from a sub-parse while recovering give up on their construct and skip to
// its closing token. Every construct still produces a node, so callers always
// get a structurally complete (if partial) tree.
#include "hcl/syntax/parser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "hcl/syntax/lexer.h"
#include "hcl/syntax/pos.h"
#include "hcl/syntax/parser_internal.h"

namespace cw::hcl::syntax {

namespace {

using detail::Between;
using detail::ParseScratch;
using detail::ScratchLists;
using detail::TemplatePart;
using detail::Tok;
using TT = TokenType;

// Heights are bounded so that the recursive consumers of the tree (printers,
// evaluators) stay within their stacks; see kMaxNestingDepth.
constexpr uint32_t kMaxHeight = 2 * kMaxNestingDepth;

// Interned once on first use and returned by value afterwards. finishBody gives this name to the
// range of an empty attribute or block group, which has no item to take a range from.
FileName unknownFilename() {
  static const FileName name = FileName::Intern("<unknown>");
  return name;
}

// Keywords such as "for", "in" and "if" lex as plain identifiers, so a keyword is recognised only
// by its exact bytes. "For" or "IN" therefore do not match.
bool isKeyword(const Tok& t, const char* kw) {
  return t.type == TT::Ident && t.bytes() == kw;
}

// A node's height is one more than its tallest child. Null entries are skipped, so optional
// children can be passed as they are. Example: children of heights 2 and 5 plus a null give 6. An
// empty list gives 1.
uint32_t heightOf(std::initializer_list<const Node*> children) {
  uint32_t h = 0;
  for (const Node* c : children) {
    if (c && c->height > h) h = c->height;
  }
  return h + 1;
}

// Names only the closing directives that TemplateParser can meet out of place. Any other kind
// yields the empty string.
const char* ctrlName(TemplatePart::Kind k) {
  switch (k) {
    case TemplatePart::Kind::Else: return "else";
    case TemplatePart::Kind::EndIf: return "endif";
    case TemplatePart::Kind::EndFor: return "endfor";
    default: return "";
  }
}

// The characters of s: a whole (loosely decoded) UTF-8 sequence is one
// character, a stray byte another.
std::vector<std::string_view> characters(std::string_view s) {
  // Clamping the length to at least 1 makes every pass advance by one or more bytes, even when the
  // loose decoder reports zero or less for a broken sequence. The loop therefore always
  // terminates.
  std::vector<std::string_view> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = static_cast<size_t>(std::max(LooseUTF8Length(s.substr(i)), 1));
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Edit distance in characters, so that a misspelt keyword with an accented
// letter is as close as one with a plain letter.
size_t levenshtein(std::string_view as, std::string_view bs) {
  // Classic two-row dynamic programme over characters rather than bytes. Example: "esle" against
  // "else" matches the first and last characters and needs two substitutions in the middle, so the
  // distance is 2.
  const std::vector<std::string_view> a = characters(as), b = characters(bs);
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  // The first row holds the cost of building each prefix of b from nothing: j insertions for j
  // characters.
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Each cell takes the cheapest of three moves. It can delete from a (prev[j] + 1), insert
      // into a (cur[j - 1] + 1), or substitute, which is free when the two characters match.
      size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
    }
    // After the swap, prev holds the row just finished. The answer therefore sits in prev even
    // when a is empty and the outer loop never runs, and then equals b's length.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Holds the cursor into the lexed tokens and a stack of newline modes. It also holds the sticky
// recovery flag and a nesting counter. Nodes are allocated in the arena, and errors are appended
// to the caller's diagnostics.
class Parser {
 public:
  // The bottom entry of the newline stack is true, because bodies treat newlines as item
  // separators. popNewlines never removes this entry.
  Parser(ParseScratch& scratch, NodeArena& arena, Diagnostics& diags)
      : toks_(scratch.lexed.tokens), scratch_(scratch), arena_(arena), diags_(diags) {
    nl_.push_back(true);
  }

  Body* parseBody(TT end);
  Expr* parseExpression();
  Expr* parseTemplate(TT end, bool flushHeredoc);
  bool recovery() const { return recovery_; }

  // ---- Peeker ---------------------------------------------------------------

  Tok nextToken(size_t& idx) const {
    const bool nl = nlTop_;
    // The parser peeks the same position several times; remember the last answer.
    if (memoFrom_ == next_ && memoNl_ == nl) {
      idx = memoIdx_;
      return memoTok_;
    }
    Tok t = scanToken(nl, idx);
    memoFrom_ = next_;
    memoNl_ = nl;
    memoIdx_ = idx;
    memoTok_ = t;
    return t;
  }
  // Comments are always skipped, except for a line comment that ends in a newline while newlines
  // count. Newline tokens are skipped when the current mode ignores them. Past the end, idx
  // becomes the token count and the final token of the stream is returned again.
  Tok scanToken(bool nl, size_t& idx) const {
    for (size_t i = next_; i < toks_.size(); ++i) {
      const Token& t = toks_[i];
      if (t.type == TT::Comment) {
        // A line comment owns its line break; where newlines count, it ends
        // the line like a newline would.
        if (nl && !t.bytes.empty() && t.bytes.back() == '\n') {
          idx = i;
          return Tok{TT::Newline, &t};
        }
        continue;
      }
      if (t.type == TT::Newline && !nl) continue;
      idx = i;
      return Tok{t.type, &t};
    }
    idx = toks_.size();
    return Tok{toks_.back().type, &toks_.back()};
  }
  Tok peek() const {
    size_t idx;
    return nextToken(idx);
  }
  // Setting next_ past the returned token also consumes any comments or ignored newlines scanned
  // over before it.
  Tok read() {
    size_t idx;
    Tok t = nextToken(idx);
    next_ = idx + 1;
    return t;
  }
  // Returns a reference into the token vector, so it stays valid as long as the tokens do.
  const Range& nextRange() const { return peekRangeHolder(); }
  // Gives the range of the token most recently read. After reading past the end, scanToken leaves
  // idx at the token count, read sets next_ one beyond it, and the index is clamped back to the
  // final token. Before anything is read, the next token's range is used instead.
  const Range& prevRange() const {
    if (next_ == 0) return peekRangeHolder();
    size_t i = std::min(next_ - 1, toks_.size() - 1);
    return toks_[i].range;
  }
  // Every push is paired with a popNewlines on the same path. Brackets, parentheses and
  // interpolations push false, while object constructors push true.
  void pushNewlines(bool include) {
    nl_.push_back(include);
    nlTop_ = include;
  }
  void popNewlines() {
    if (nl_.size() > 1) nl_.pop_back();
    nlTop_ = nl_.back() != 0;
  }

 private:
  const Range& peekRangeHolder() const {
    size_t idx;
    Tok t = nextToken(idx);
    return t.src->range;
  }

  // ---- Diagnostics and nodes ------------------------------------------------

  void error(std::string summary, std::string detail, const Range& subject) {
    diags_.Add(Diagnostic{Severity::Error, std::move(summary), std::move(detail), subject, std::nullopt});
  }
  void error(std::string summary, std::string detail, const Range& subject, const Range& context) {
    diags_.Add(Diagnostic{Severity::Error, std::move(summary), std::move(detail), subject, context});
  }
  // True when the diagnostics grew since `mark` and we are recovering: the
  // reference's "p.recovery && diags.HasErrors()" for a sub-parse.
  bool failedSince(size_t mark) const { return recovery_ && diags_.size() > mark; }
  // Unlike failedSince, this ignores the recovery flag. Parentheses use it to bail out on any new
  // error inside them.
  bool errorsSince(size_t mark) const { return diags_.size() > mark; }

  // Nodes belong to the arena and live as long as it does. The range is the only field set here.
  template <class T>
  T* make(const Range& r) {
    T* n = arena_.New<T>();
    n->range = r;
    return n;
  }
  // Most ranges are built just for their node (Between(...)); moving them in
  // saves a shared file-name increment and decrement per node.
  template <class T>
  T* make(Range&& r) {
    T* n = arena_.New<T>();
    n->range = std::move(r);
    return n;
  }
  LiteralValueExpr* literal(Value v, const Range& r) {
    auto* n = make<LiteralValueExpr>(r);
    n->value = std::move(v);
    return n;
  }
  // A dynamic value stands in wherever an expression could not be parsed, so parents always have a
  // non-null child.
  LiteralValueExpr* placeholder(const Range& r) { return literal(Value::DynamicVal(), r); }

  // Reports nesting beyond kMaxNestingDepth; the caller then stops
  // descending and the usual recovery skips the rest of the construct.
  void tooDeep(const Range& where) {
    error("Nesting too deep",
          "This construct is nested more than " + std::to_string(kMaxNestingDepth) +
              " levels deep, which is more than this parser supports.",
          where);
    recovery_ = true;
  }

  // Increments the nesting counter for the lifetime of the guard. The destructor undoes it on
  // every exit path, including early returns.
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) { ++p.depth_; }
    ~DepthGuard() { --p.depth_; }
    // The outermost expression or body counts as level zero.
    bool exceeded() const { return p.depth_ > kMaxNestingDepth + 1; }
  };

  // ---- Recovery ---------------------------------------------------------------

  static TT opposite(TT t) {
    switch (t) {
      case TT::OBrace: return TT::CBrace;
      case TT::OBrack: return TT::CBrack;
      case TT::OParen: return TT::CParen;
      case TT::OQuote: return TT::CQuote;
      case TT::OHeredoc: return TT::CHeredoc;
      case TT::CBrace: return TT::OBrace;
      case TT::CBrack: return TT::OBrack;
      case TT::CParen: return TT::OParen;
      case TT::CQuote: return TT::OQuote;
      case TT::CHeredoc: return TT::OHeredoc;
      case TT::TemplateControl: return TT::TemplateSeqEnd;
      case TT::TemplateInterp: return TT::TemplateSeqEnd;
      case TT::TemplateSeqEnd: return TT::TemplateInterp;
      default: return TT::Nil;
    }
  }

  // Skips to just after the token closing the current construct (counting
  // nested openers), or to the end of the file. Returns that token.
  Tok recover(TT end) {
    const TT start = opposite(end);
    recovery_ = true;
    int nest = 0;
    for (;;) {
      Tok tok = read();
      TT ty = tok.type;
      // Directives and interpolations both end with the same closer.
      if (end == TT::TemplateSeqEnd && ty == TT::TemplateControl) ty = TT::TemplateInterp;
      // When end is TemplateSeqEnd, start is TemplateInterp, so after the remapping above both
      // kinds of template opener count as nesting.
      if (ty == start) {
        ++nest;
      } else if (ty == end) {
        if (nest < 1) return tok;
        --nest;
      } else if (ty == TT::EOF_) {
        return tok;
      }
    }
  }

  // Skips to the end of the current body item: the next newline outside
  // any brackets, or the end of the file.
  void recoverAfterBodyItem() {
    recovery_ = true;
    std::vector<TT> open;
    for (;;) {
      Tok tok = read();
      switch (tok.type) {
        case TT::Newline:
          if (open.empty()) return;
          break;
        case TT::EOF_:
          return;
        case TT::OBrace: case TT::OBrack: case TT::OParen: case TT::OQuote: case TT::OHeredoc:
        case TT::TemplateInterp: case TT::TemplateControl:
          open.push_back(tok.type);
          break;
        case TT::CBrace: case TT::CBrack: case TT::CParen: case TT::CQuote: case TT::CHeredoc: {
          TT opener = opposite(tok.type);
          while (!open.empty() && open.back() != opener) open.pop_back();
          if (!open.empty()) open.pop_back();
          break;
        }
        case TT::TemplateSeqEnd:
          while (!open.empty() && open.back() != TT::TemplateInterp &&
                 open.back() != TT::TemplateControl) {
            open.pop_back();
          }
          if (!open.empty()) open.pop_back();
          break;
        default:
          break;
      }
    }
  }

  // ---- Bodies -------------------------------------------------------------------

  Node* parseBodyItem();
  Attribute* finishAttribute(const Tok& ident, bool singleLine);
  Block* finishBlock(const Tok& ident);
  Body* parseSingleAttrBody(const Tok& ident);
  void closeSingleLineBlock(const Tok& ident, const Tok& oBrace);
  void parseQuotedLabel(std::string& label, Range& range);
  Body* emptyBody(const Range& src, const Range& end);
  void finishBody(Body* body, const std::vector<Attribute*>& attrs, const std::vector<Block*>& blocks);

  // ---- Expressions ------------------------------------------------------------

  Expr* parseTernary();
  Expr* parseBinaryOps(int level);
  Expr* parseBinaryOpsAt(int level, Expr* lhs);
  Expr* parseWithTraversals();
  Expr* parseTraversals(Expr* from);
  Expr* parseTerm();
  Expr* finishFunctionCall(const Tok& name);
  Expr* parseTupleCons();
  Expr* parseObjectCons();
  Expr* finishForExpr(const Tok& open);
  Value numberValue(const Tok& tok);
  Expr* makeRelativeTraversal(Expr* expr, Traverser step, const Range& rng);

  // ---- Templates ----------------------------------------------------------------

  void parseTemplateParts(TT end, Range& srcRange, std::vector<TemplatePart>& parts);
  void flushHeredoc(std::vector<TemplatePart>& parts);
  Expr* parseTemplateInner(TT end, bool flushHeredoc, bool& passthru, Range& srcRange,
                           std::vector<Expr*>& exprs);

  friend class TemplateParser;

  // Refers to the token vector held in the scratch. The tokens are lent for one parse and reused
  // by the next one on the same thread.
  const Tokens& toks_;
  ParseScratch& scratch_;
  // Index of the first token not yet read. Ignored newlines and comments before the next real
  // token are still counted as unread.
  size_t next_ = 0;
  // The mutable memo fields let the const peek path cache its answer. Starting memoFrom_ at the
  // largest size_t ensures the first lookup misses.
  mutable size_t memoFrom_ = static_cast<size_t>(-1);
  mutable bool memoNl_ = false;
  mutable size_t memoIdx_ = 0;
  mutable Tok memoTok_;
  // Whether newlines are tokens here: a stack (brackets ignore them), with
  // its top cached because every peek reads it.
  std::vector<uint8_t> nl_;
  bool nlTop_ = true;
  bool recovery_ = false;
  // Counts the nested bodies, expressions and splats currently being parsed, as maintained by
  // DepthGuard.
  int depth_ = 0;
  NodeArena& arena_;
  Diagnostics& diags_;

 public:
  NodeArena& arena() { return arena_; }
  Diagnostics& diags() { return diags_; }
};

// ============================================================================
// Bodies
// ============================================================================

Body* Parser::emptyBody(const Range& src, const Range& end) {
  Body* b = make<Body>(src);
  b->end_range = end;
  finishBody(b, {}, {});
  return b;
}

// Each group takes the range of its first item, or a zero position with the unknown file name when
// it is empty. The lists are copied into the arena, so the scratch vectors passed in can be reused
// afterwards. Example: attributes of heights 3 and 5 with no blocks give groups of 6 and 1, and
// the body gets 7.
void Parser::finishBody(Body* body, const std::vector<Attribute*>& attrs, const std::vector<Block*>& blocks) {
  Range none{unknownFilename(), {}, {}};
  auto* ag = make<Attributes>(attrs.empty() ? none : attrs.front()->range);
  ag->items = arena_.CopyList(attrs);
  uint32_t h = 0;
  for (const Attribute* a : ag->items) h = std::max(h, a->height);
  ag->height = h + 1;
  auto* bg = make<Blocks>(blocks.empty() ? none : blocks.front()->range);
  bg->items = arena_.CopyList(blocks);
  h = 0;
  for (const Block* b : bg->items) h = std::max(h, b->height);
  bg->height = h + 1;
  body->attributes = ag;
  body->blocks = bg;
  body->height = std::max(ag->height, bg->height) + 1;
}

// Reads items until the given end token: a closing brace for a block, or EOF for a whole file.
// Leased scratch vectors collect the items, and finishBody copies them into the arena before the
// leases end.
Body* Parser::parseBody(TT end) {
  ScratchLists<Attribute*>::Lease attrsLease(scratch_.attrs);
  ScratchLists<Block*>::Lease blocksLease(scratch_.blocks);
  std::vector<Attribute*>& attrs = *attrsLease;
  std::vector<Block*>& blocks = *blocksLease;
  // Built lazily, only once a body reaches the size where the linear duplicate scan stops. Its
  // keys view the arena copies of the names.
  std::unordered_map<std::string_view, const Attribute*> names;
  // For a block this is the opening brace just read. For a file nothing has been read yet, so
  // prevRange falls back to the first token.
  const Range startRange = prevRange();
  Range endRange;

  for (;;) {
    Tok next = peek();
    if (next.type == end) {
      endRange = nextRange();
      read();
      break;
    }
    if (next.type == TT::Newline) {
      read();
      continue;
    }
    if (next.type == TT::Ident) {
      Node* item = parseBodyItem();
      // A null item means the item was already reported and skipped to the next line.
      if (!item) continue;
      // As returns a const pointer, but the node was created by this parser and is about to be
      // stored in a mutable list.
      if (auto* block = const_cast<Block*>(item->As<Block>())) {
        blocks.push_back(block);
      } else if (auto* attr = const_cast<Attribute*>(item->As<Attribute>())) {
        const Attribute* existing = nullptr;
        // Up to 16 attributes a linear scan is used. Example: adding the 17th attribute builds the
        // map from the 16 already held, and each attribute kept after that is added to the map as
        // well.
        if (attrs.size() < 16) {
          for (const Attribute* a : attrs) {
            if (a->name == attr->name) {
              existing = a;
              break;
            }
          }
        } else {
          // Large bodies (big locals blocks) would make the scan quadratic.
          if (names.empty()) {
            for (const Attribute* a : attrs) names.emplace(a->name, a);
          }
          auto it = names.find(attr->name);
          if (it != names.end()) existing = it->second;
        }
        // The second definition is reported at its own name and pointed back to the first. It is
        // then dropped, so the body keeps only the first value.
        if (existing) {
          error("Attribute redefined",
                "The argument " + detail::GoQuote(attr->name) + " was already set at " +
                    detail::RangeString(existing->name_range) +
                    ". Each argument may be set only once.",
                attr->name_range);
        } else {
          attrs.push_back(attr);
          if (!names.empty()) names.emplace(attr->name, attr);
        }
      }
      continue;
    }
    // Any token that cannot start an item ends the whole body. The token is reported unless the
    // parser is already recovering, and everything up to the matching closer is skipped. Items
    // after it are lost.
    Tok bad = read();
    if (!recovery_) {
      if (bad.type == TT::OQuote) {
        error("Invalid argument name", "Argument names must not be quoted.", bad.range());
      } else if (bad.type == TT::EOF_) {
        error("Unclosed configuration block",
              "There is no closing brace for this block before the end of the file. This may be "
              "caused by incorrect brace nesting elsewhere in this file.",
              startRange);
      } else {
        error("Argument or block definition required",
              "An argument or block definition is required here.", bad.range());
      }
    }
    // Somewhere inside the body gives better diagnostics than nothing.
    endRange = prevRange();
    recover(end);
    break;
  }

  // end_range is a zero-width point at the end of the closing token.
  Body* body = make<Body>(Between(startRange, endRange));
  body->end_range = Range{endRange.filename, endRange.end, endRange.end};
  finishBody(body, attrs, blocks);
  return body;
}

// One token of lookahead after the name chooses between the two forms. "=" means an attribute. A
// quote, brace or second identifier means a block header with labels.
Node* Parser::parseBodyItem() {
  Tok ident = read();
  if (ident.type != TT::Ident) {
    recoverAfterBodyItem();
    error("Argument or block definition required", "An argument or block definition is required here.",
          ident.range());
    return nullptr;
  }
  Tok next = peek();
  switch (next.type) {
    case TT::Equal:
      return finishAttribute(ident, false);
    case TT::OQuote:
    case TT::OBrace:
    case TT::Ident:
      return finishBlock(ident);
    default:
      recoverAfterBodyItem();
      error("Argument or block definition required",
            "An argument or block definition is required here. To set an argument, use the equals "
            "sign \"=\" to introduce the argument value.",
            ident.range());
      return nullptr;
  }
}

// singleLine is set inside "{ name = value }", where the closing brace rather than a newline must
// follow. The caller has already peeked the "=", so it is read without a check. A following
// newline or EOF is consumed as part of the attribute.
Attribute* Parser::finishAttribute(const Tok& ident, bool singleLine) {
  Tok eq = read();
  Range endRange;
  const size_t mark = diags_.size();
  Expr* expr = parseExpression();
  // Only a failure during recovery counts here. An ordinary reported error still yields a complete
  // attribute, and the parser checks for the line end as usual.
  if (failedSince(mark)) {
    // Recovery inside expressions leaves us somewhere odd; resynchronise at
    // the start of the next body item.
    endRange = prevRange();
    recoverAfterBodyItem();
  } else {
    endRange = prevRange();
    if (!singleLine) {
      Tok end = peek();
      if (end.type != TT::Newline && end.type != TT::EOF_) {
        if (!recovery_) {
          std::string summary = "Missing newline after argument";
          std::string detail = "An argument definition must end with a newline.";
          // A comma gets its own wording, since it suggests the comma-separated object syntax.
          if (end.type == TT::Comma) {
            summary = "Unexpected comma after argument";
            detail = "Argument definitions must be separated by newlines, not commas. " + detail;
          }
          error(std::move(summary), std::move(detail), end.range(), Between(ident.range(), end.range()));
        }
        endRange = prevRange();
        recoverAfterBodyItem();
      } else {
        endRange = prevRange();
        read();  // the newline
      }
    }
  }
  auto* attr = make<Attribute>(Between(ident.range(), endRange));
  attr->name = arena_.CopyString(ident.bytes());
  attr->expr = expr;
  attr->name_range = ident.range();
  attr->equals_range = eq.range();
  // Height is one above the value expression. The name is not a node.
  attr->height = expr->height + 1;
  return attr;
}

// Labels must be plain strings, so each literal segment is decoded and appended. The range runs
// from the opening quote to the closing quote, or to the token where parsing stopped.
void Parser::parseQuotedLabel(std::string& label, Range& range) {
  Tok oQuote = read();
  Range endRange;
  for (;;) {
    Tok tok = read();
    if (tok.type == TT::CQuote) {
      endRange = tok.range();
      break;
    }
    if (tok.type == TT::QuotedLit) {
      label += ParseStringLiteralToken(*tok.src, diags_);
      continue;
    }
    if (tok.type == TT::TemplateControl || tok.type == TT::TemplateInterp) {
      const char* which = tok.type == TT::TemplateControl ? "%" : "$";
      error("Invalid string literal",
            std::string("Template sequences are not allowed in this string. To include a literal \"") +
                which + "\", double it (as \"" + which + which + "\") to escape it.",
            tok.range(), Between(oQuote.range(), tok.range()));
      // Keep a marker in the partial result so that the label is not
      // mistaken for what the user meant.
      label += which;
      label += "{ ... }";
      recover(TT::TemplateSeqEnd);
      continue;
    }
    if (tok.type == TT::EOF_) {
      error("Unterminated string literal", "Unable to find the closing quote mark before the end of the file.",
            tok.range(), Between(oQuote.range(), tok.range()));
      endRange = tok.range();
      break;
    }
    error("Invalid string literal", "This item is not valid in a string literal.", tok.range(),
          Between(oQuote.range(), tok.range()));
    recover(TT::CQuote);
    endRange = tok.range();
    break;
  }
  range = Between(oQuote.range(), endRange);
}

// Collects labels until the opening brace. On a malformed header the block is still returned, with
// every range set to the type name and an empty body, so the tree stays complete.
Block* Parser::finishBlock(const Tok& ident) {
  ScratchLists<std::string_view>::Lease labelsLease(scratch_.labels);
  ScratchLists<Range>::Lease rangesLease(scratch_.ranges);
  std::vector<std::string_view>& labels = *labelsLease;
  std::vector<Range>& labelRanges = *rangesLease;
  Tok oBrace;
  const size_t mark = diags_.size();

  for (;;) {
    Tok tok = peek();
    if (tok.type == TT::OBrace) {
      oBrace = read();
      break;
    }
    if (tok.type == TT::OQuote) {
      std::string label;
      Range r;
      parseQuotedLabel(label, r);
      labels.push_back(arena_.CopyString(label));
      labelRanges.push_back(std::move(r));
      continue;
    }
    if (tok.type == TT::Ident) {
      read();
      labels.push_back(arena_.CopyString(tok.bytes()));
      labelRanges.push_back(tok.range());
      continue;
    }
    // The "=" and newline mistakes are reported even while recovering. Any other token is reported
    // only outside recovery.
    if (tok.type == TT::Equal) {
      error("Invalid block definition",
            "The equals sign \"=\" indicates an argument definition, and must not be used when "
            "defining a block.",
            tok.range(), Between(ident.range(), tok.range()));
    } else if (tok.type == TT::Newline) {
      error("Invalid block definition",
            "A block definition must have block content delimited by \"{\" and \"}\", starting on "
            "the same line as the block header.",
            tok.range(), Between(ident.range(), tok.range()));
    } else if (!recovery_) {
      error("Invalid block definition",
            "Either a quoted string block label or an opening brace (\"{\") is expected here.",
            tok.range(), Between(ident.range(), tok.range()));
    }
    recoverAfterBodyItem();
    auto* block = make<Block>(Between(ident.range(), ident.range()));
    block->type = arena_.CopyString(ident.bytes());
    block->labels = arena_.CopyList(labels);
    block->label_ranges = arena_.CopyList(labelRanges);
    block->type_range = ident.range();
    block->open_brace_range = ident.range();
    block->close_brace_range = ident.range();
    block->body = emptyBody(ident.range(), ident.range());
    block->height = block->body->height + 1;
    return block;
  }

  Body* body = nullptr;
  {
    // The guard counts this block towards the nesting limit, so deeply nested blocks are cut off
    // here. When the limit is hit, body stays null and an empty body is supplied further down.
    DepthGuard guard(*this);
    if (guard.exceeded()) {
      tooDeep(oBrace.range());
      recover(TT::CBrace);
    } else {
      Tok p = peek();
      // A newline, EOF or "}" straight after "{" selects the multi-line form. An empty "{}" also
      // goes this way, and parseBody consumes the "}".
      if (p.type == TT::Newline || p.type == TT::EOF_ || p.type == TT::CBrace) {
        body = parseBody(TT::CBrace);
      } else {
        // The one-line form: its own problems are reported after the check
        // that it closes on the same line, as the reference orders them.
        const size_t bodyMark = diags_.size();
        body = parseSingleAttrBody(ident);
        if (diags_.size() == bodyMark) {
          closeSingleLineBlock(ident, oBrace);
        } else {
          // Moves the body's diagnostics aside, adds those of the closing check, then re-appends
          // the moved ones. Example: with [A] before the body, [B] from the body and [C] from the
          // close, the final order is [A, C, B].
          std::vector<Diagnostic> bodyDiags(diags_.items().begin() + static_cast<std::ptrdiff_t>(bodyMark),
                                          diags_.items().end());
          Diagnostics kept;
          for (size_t i = 0; i < bodyMark; ++i) kept.Add(diags_[i]);
          diags_ = std::move(kept);
          closeSingleLineBlock(ident, oBrace);
          for (Diagnostic& d : bodyDiags) diags_.Add(std::move(d));
        }
      }
    }
  }
  // This is the "}" when the block closed normally, otherwise the token where recovery stopped.
  const Range cBraceRange = prevRange();

  // A newline or EOF after the block is consumed here, so the enclosing parseBody sees the next
  // item directly.
  Tok eol = peek();
  if (eol.type == TT::Newline || eol.type == TT::EOF_) {
    read();
  } else {
    if (!recovery_) {
      error("Missing newline after block definition", "A block definition must end with a newline.",
            eol.range(), Between(ident.range(), eol.range()));
    }
    recoverAfterBodyItem();
  }

  // The partial tree must never lack a body.
  if (!body) body = emptyBody(Between(oBrace.range(), cBraceRange), cBraceRange);
  (void)mark;

  auto* block = make<Block>(Between(ident.range(), cBraceRange));
  block->type = arena_.CopyString(ident.bytes());
  block->labels = arena_.CopyList(labels);
  block->label_ranges = arena_.CopyList(labelRanges);
  block->type_range = ident.range();
  block->open_brace_range = oBrace.range();
  block->close_brace_range = cBraceRange;
  block->body = body;
  block->height = body->height + 1;
  return block;
}

// Consumes the "}" when it comes straight after the single attribute. Otherwise the problem is
// reported and tokens are skipped up to the matching "}".
void Parser::closeSingleLineBlock(const Tok& ident, const Tok& oBrace) {
  Tok end = peek();
  if (end.type == TT::CBrace) {
    read();
    return;
  }
  // Line breaks and commas are reported even while recovering, as the
  // reference does.
  if (end.type == TT::Newline) {
    error("Invalid single-argument block definition",
          "An argument definition on the same line as its containing block creates a single-line block "
          "definition, which must also be closed on the same line. Place the block's closing brace "
          "immediately after the argument definition.",
          end.range());
  } else if (end.type == TT::Comma) {
    error("Invalid single-argument block definition",
          "Single-line block syntax can include only one argument definition. To define multiple "
          "arguments, use the multi-line block syntax with one argument definition per line.",
          end.range());
  } else if (recovery_) {
    // Quiet while recovering.
  } else if (end.type == TT::EOF_) {
    error("Unclosed configuration block",
          "There is no closing brace for this block before the end of the file. This may be caused by "
          "incorrect brace nesting elsewhere in this file.",
          oBrace.range(), Between(ident.range(), oBrace.range()));
  } else {
    error("Invalid single-argument block definition",
          "A single-line block definition must end with a closing brace immediately after its single "
          "argument definition.",
          end.range());
  }
  recover(TT::CBrace);
}

// Allows exactly one attribute. A label, brace or identifier after the name would start a nested
// block, which is refused. On failure it returns null and finishBlock supplies an empty body.
Body* Parser::parseSingleAttrBody(const Tok& /*blockIdent*/) {
  Tok ident = read();
  if (ident.type != TT::Ident) {
    recoverAfterBodyItem();
    error("Argument or block definition required", "An argument or block definition is required here.",
          ident.range());
    return nullptr;
  }
  Tok next = peek();
  Attribute* attr = nullptr;
  switch (next.type) {
    case TT::Equal:
      attr = finishAttribute(ident, true);
      break;
    case TT::OQuote:
    case TT::OBrace:
    case TT::Ident:
      recoverAfterBodyItem();
      error("Argument definition required",
            "A single-line block definition can contain only a single argument. If you meant to "
            "define argument " +
                detail::GoQuote(ident.bytes()) +
                ", use an equals sign to assign it a value. To define a nested block, place it on a "
                "line of its own within its parent block.",
            Between(ident.range(), next.range()));
      return nullptr;
    default:
      recoverAfterBodyItem();
      error("Argument or block definition required",
            "An argument or block definition is required here. To set an argument, use the equals "
            "sign \"=\" to introduce the argument value.",
            ident.range());
      return nullptr;
  }

  // The body spans just the attribute, and its end_range is a zero-width point at the attribute's
  // end.
  Body* body = make<Body>(attr->range);
  body->end_range = Range{attr->range.filename, attr->range.end, attr->range.end};
  finishBody(body, {attr}, {});
  return body;
}

// ============================================================================
// Expressions
// ============================================================================

Expr* Parser::parseExpression() {
  DepthGuard guard(*this);
  if (guard.exceeded()) {
    Range r = nextRange();
    tooDeep(r);
    return placeholder(r);
  }
  return parseTernary();
}

// Both branches are parsed with parseExpression, so conditionals nest to the right. Example: "a ?
// b : c ? d : e" groups as "a ? b : (c ? d : e)". When a sub-parse fails during recovery, the
// partial conditional is dropped and the condition alone is returned.
Expr* Parser::parseTernary() {
  const Range startRange = nextRange();
  size_t mark = diags_.size();
  Expr* cond = parseBinaryOps(0);
  if (failedSince(mark)) return cond;

  if (peek().type != TT::Question) return cond;
  read();

  mark = diags_.size();
  Expr* trueExpr = parseExpression();
  if (failedSince(mark)) return cond;

  Tok colon = peek();
  // The missing colon is reported even while recovering, and the condition alone is returned.
  if (colon.type != TT::Colon) {
    error("Missing false expression in conditional",
          "The conditional operator (...?...:...) requires a false expression, delimited by a colon.",
          colon.range(), Between(startRange, colon.range()));
    return cond;
  }
  read();

  mark = diags_.size();
  Expr* falseExpr = parseExpression();
  if (failedSince(mark)) return cond;

  auto* e = make<ConditionalExpr>(Between(startRange, falseExpr->range));
  e->condition = cond;
  e->true_result = trueExpr;
  e->false_result = falseExpr;
  e->height = heightOf({cond, trueExpr, falseExpr});
  return e;
}

// Binary operators from the loosest to the tightest binding; each level is
// left-associative.
// The binary operator a token stands for and its precedence level (0 binds
// loosest), or -1 when the token is no binary operator.
int binaryOp(TT t, Operation& op) {
  switch (t) {
    case TT::Or: op = Operation::LogicalOr; return 0;
    case TT::And: op = Operation::LogicalAnd; return 1;
    case TT::EqualOp: op = Operation::Equal; return 2;
    case TT::NotEqual: op = Operation::NotEqual; return 2;
    case TT::GreaterThan: op = Operation::GreaterThan; return 3;
    case TT::GreaterThanEq: op = Operation::GreaterThanOrEqual; return 3;
    case TT::LessThan: op = Operation::LessThan; return 3;
    case TT::LessThanEq: op = Operation::LessThanOrEqual; return 3;
    case TT::Plus: op = Operation::Add; return 4;
    case TT::Minus: op = Operation::Subtract; return 4;
    case TT::Star: op = Operation::Multiply; return 5;
    case TT::Slash: op = Operation::Divide; return 5;
    case TT::Percent: op = Operation::Modulo; return 5;
    default: return -1;
  }
}
// One more than the highest level binaryOp returns. parseBinaryOps starts its loop at
// kBinaryLevels - 1.
constexpr int kBinaryLevels = 6;

// Equivalent to the textbook recursion, where each level parses its left
// operand at the next tighter level before looking for its own operators:
// here the operand is parsed once and the levels are then applied from the
// tightest outwards. Most operands have no operator at all, and descending
// six levels for each of them was a large share of a whole parse.
Expr* Parser::parseBinaryOps(int level) {
  const size_t mark = diags_.size();
  Expr* lhs = parseWithTraversals();
  if (failedSince(mark)) return lhs;
  Operation ignored;
  // Operands with no operator after them return here without entering the level loop.
  if (binaryOp(peek().type, ignored) < 0) return lhs;
  for (int l = kBinaryLevels - 1; l >= level; --l) {
    lhs = parseBinaryOpsAt(l, lhs);
    if (failedSince(mark)) return lhs;
  }
  return lhs;
}

// The operators of one level, left-associative, after its first operand.
Expr* Parser::parseBinaryOpsAt(int level, Expr* lhs) {
  bool haveOp = false;
  Operation operation = Operation::Add;
  Expr* rhs = nullptr;
  for (;;) {
    Operation newOp;
    if (binaryOp(peek().type, newOp) != level) break;
    if (haveOp) {
      auto* b = make<BinaryOpExpr>(Between(lhs->range, rhs->range));
      b->lhs = lhs;
      b->op = operation;
      b->rhs = rhs;
      b->height = heightOf({lhs, rhs});
      lhs = b;
      // Flat chains such as a + b + c + ... grow in height without deepening this recursion, so
      // the height cap is what stops them.
      if (lhs->height > kMaxHeight) {
        tooDeep(peek().range());
        return lhs;
      }
    }
    operation = newOp;
    haveOp = true;
    read();
    const size_t mark = diags_.size();
    rhs = parseBinaryOps(level + 1);
    // On failure the pending operator and its partial right operand are dropped, and the tree
    // built so far is returned.
    if (failedSince(mark)) return lhs;
  }
  if (!haveOp) return lhs;
  auto* b = make<BinaryOpExpr>(Between(lhs->range, rhs->range));
  b->lhs = lhs;
  b->op = operation;
  b->rhs = rhs;
  b->height = heightOf({lhs, rhs});
  return b;
}

Expr* Parser::parseWithTraversals() {
  Expr* term = parseTerm();
  return parseTraversals(term);
}

// Up to 15 decimal digits always fit in an int64, since 999,999,999,999,999 is far below 2^63.
// Longer literals, fractions and exponents go through Number::Parse. An unreadable literal is
// reported and becomes an unknown number.
Value Parser::numberValue(const Tok& tok) {
  std::string_view text = tok.bytes();
  // Most literals are small integers: skip the general decimal reader.
  if (!text.empty() && text.size() <= 15 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t v = 0;
    for (char c : text) v = v * 10 + (c - '0');
    return Value::NumberVal(Number::FromInt64(v, Number::kDefaultPrecision));
  }
  std::optional<Number> n = Number::Parse(text);
  if (!n) {
    error("Invalid number literal", "Failed to recognize the value of this number literal.", tok.range());
    return Value::Unknown(Type::Number());
  }
  return Value::NumberVal(*n);
}

// A name traversal such as "var.x.y" stays a single node, and each step is appended to it. Any
// other expression is wrapped once in a relative traversal, and later steps extend that wrapper.
// Example: "f().x.y" wraps the call at ".x" and then appends ".y".
Expr* Parser::makeRelativeTraversal(Expr* expr, Traverser step, const Range& rng) {
  if (expr->kind == NodeKind::ScopeTraversalExpr) {
    auto* t = static_cast<ScopeTraversalExpr*>(expr);
    t->traversal.push_back(std::move(step));
    // Extending in place keeps the shared file name: no reference-count traffic.
    t->range.end = rng.end;
    return t;
  }
  if (expr->kind == NodeKind::RelativeTraversalExpr) {
    auto* t = static_cast<RelativeTraversalExpr*>(expr);
    t->traversal.push_back(std::move(step));
    // Extending in place keeps the shared file name: no reference-count traffic.
    t->range.end = rng.end;
    return t;
  }
  auto* t = make<RelativeTraversalExpr>(Between(expr->range, rng));
  t->source = expr;
  t->traversal.push_back(std::move(step));
  t->height = expr->height + 1;
  return t;
}

namespace {
// Each step owns a copy of its name, so it does not depend on the token text.
Traverser attrStep(std::string_view name, const Range& r) {
  Traverser s;
  s.kind = Traverser::Kind::Attr;
  s.name = std::string(name);
  s.range = r;
  return s;
}
Traverser indexStep(Value key, const Range& r) {
  Traverser s;
  s.kind = Traverser::Kind::Index;
  s.key = std::move(key);
  s.range = r;
  return s;
}
}  // namespace

// Applies postfix steps until a token that cannot continue the chain. The steps are ".name", the
// legacy ".N", the attribute-only splat ".*", the full splat "[*]" and "[key]". The height check
// at the top of each pass caps long chains.
Expr* Parser::parseTraversals(Expr* from) {
  Expr* ret = from;
  for (;;) {
    if (ret->height > kMaxHeight) {
      tooDeep(peek().range());
      return ret;
    }
    Tok next = peek();
    if (next.type == TT::Dot) {
      Tok dot = read();
      Tok attrTok = peek();
      if (attrTok.type == TT::Ident) {
        attrTok = read();
        Range rng = Between(dot.range(), attrTok.range());
        ret = makeRelativeTraversal(ret, attrStep(attrTok.bytes(), rng), rng);
      } else if (attrTok.type == TT::NumberLit) {
        // The legacy `x.0` index form.
        Tok numTok = read();
        std::string_view nb = numTok.bytes();
        size_t dotIdx = nb.find('.');
        Range rng = Between(dot.range(), numTok.range());
        if (dotIdx != std::string_view::npos) {
          // `x.0.1` lexes as the number 0.1: two chained legacy indexes.
          error("Invalid legacy index syntax",
                "When using the legacy index syntax, chaining two indexes together is not permitted. "
                "Use the proper index syntax instead, like [" +
                    std::string(nb.substr(0, dotIdx)) + "][" + std::string(nb.substr(dotIdx + 1)) + "].",
                numTok.range());
          // A dynamic key keeps the shape of one index step after the error, and parsing continues
          // with the next postfix.
          ret = makeRelativeTraversal(ret, indexStep(Value::DynamicVal(), rng), rng);
          continue;
        }
        Value v = numberValue(numTok);
        ret = makeRelativeTraversal(ret, indexStep(std::move(v), rng), rng);
      } else if (attrTok.type == TT::Star) {
        // Attribute-only splat: `.*` followed by attribute (or legacy
        // index) steps applied to each element.
        Tok marker = read();
        // Only ".name" and ".N" steps may follow ".*". They are collected here and applied to each
        // element rather than to the collection.
        Traversal trav;
        Range firstRange = nextRange();
        Range lastRange = marker.range();
        bool abandoned = false;
        while (peek().type == TT::Dot) {
          Tok d = read();
          if (peek().type == TT::NumberLit) {
            Tok numTok = read();
            std::string_view nb = numTok.bytes();
            size_t dotIdx = nb.find('.');
            if (dotIdx != std::string_view::npos) {
              error("Invalid legacy index syntax",
                    "When using the legacy index syntax, chaining two indexes together is not "
                    "permitted. Use the proper index syntax with a full splat expression [*] "
                    "instead, like [" +
                        std::string(nb.substr(0, dotIdx)) + "][" + std::string(nb.substr(dotIdx + 1)) +
                        "].",
                    attrTok.range());
              trav.push_back(indexStep(Value::DynamicVal(), Between(d.range(), numTok.range())));
              lastRange = numTok.range();
              continue;
            }
            Value v = numberValue(numTok);
            trav.push_back(indexStep(std::move(v), Between(d.range(), numTok.range())));
            lastRange = numTok.range();
            continue;
          }
          if (peek().type != TT::Ident) {
            if (!recovery_) {
              if (peek().type == TT::Star) {
                error("Nested splat expression not allowed",
                      "A splat expression (*) cannot be used inside another attribute-only splat "
                      "expression.",
                      peek().range());
              } else {
                error("Invalid attribute name", "An attribute name is required after a dot.",
                      attrTok.range());
              }
            }
            recovery_ = true;
            abandoned = true;
            break;
          }
          Tok a = read();
          trav.push_back(attrStep(a.bytes(), Between(d.range(), a.range())));
          lastRange = a.range();
        }
        // On a bad step the splat is dropped. ret stays as it was before ".*", and the outer loop
        // carries on from the offending token.
        if (abandoned) continue;

        // item stands for the current element. each is the per-element traversal built on it, or
        // item itself when ".*" has no steps after it.
        auto* item = make<AnonSymbolExpr>(Between(dot.range(), marker.range()));
        Expr* each = item;
        if (!trav.empty()) {
          auto* rel = make<RelativeTraversalExpr>(Between(firstRange, lastRange));
          rel->source = item;
          rel->traversal = std::move(trav);
          // Set directly to 2 rather than computed from the children.
          rel->height = 2;
          each = rel;
        }
        auto* splat = make<SplatExpr>(Between(from->range, lastRange));
        splat->source = ret;
        splat->each = each;
        splat->item = item;
        splat->marker_range = Between(dot.range(), marker.range());
        splat->height = heightOf({ret, each});
        ret = splat;
      } else {
        error("Invalid attribute name", "An attribute name is required after a dot.", attrTok.range());
        // This leaves the token stream in an odd place; later items may be
        // misparsed until something lets the parser resynchronise.
        recovery_ = true;
      }
      continue;
    }

    if (next.type == TT::OBrack) {
      Tok open = read();
      if (peek().type == TT::Star) {
        // Full splat `[*]`: the remaining traversal steps apply to each element.
        read();
        Tok close = read();
        if (close.type != TT::CBrack && !recovery_) {
          error("Missing close bracket on splat index",
                "The star for a full splat operator must be immediately followed by a closing "
                "bracket (\"]\").",
                close.range());
          close = recover(TT::CBrack);
        }
        // Every postfix after "[*]" is parsed recursively into each, so the splat takes in the
        // rest of the chain. Example: "a[*].b.c" becomes a splat over a whose per-element
        // expression is item.b.c. The guard bounds this recursion.
        auto* item = make<AnonSymbolExpr>(Between(open.range(), close.range()));
        Expr* each;
        {
          DepthGuard guard(*this);
          if (guard.exceeded()) {
            tooDeep(open.range());
            each = item;
          } else {
            each = parseTraversals(item);
          }
        }
        auto* splat = make<SplatExpr>(Between(from->range, each->range));
        splat->source = ret;
        splat->each = each;
        splat->item = item;
        splat->marker_range = Between(open.range(), close.range());
        splat->height = heightOf({ret, each});
        ret = splat;
        continue;
      }

      Tok close;
      pushNewlines(false);  // newlines are free inside brackets
      const size_t mark = diags_.size();
      Expr* key = parseExpression();
      if (failedSince(mark)) {
        close = recover(TT::CBrack);
      } else {
        close = read();
        if (close.type != TT::CBrack && !recovery_) {
          // The reference points at the bracket it finally resynchronised on.
          close = recover(TT::CBrack);
          error("Missing close bracket on index", "The index operator must end with a closing bracket (\"]\").",
                close.range());
        }
      }
      // Pops the newline mode pushed for the brackets, on both the success and the failure path.
      popNewlines();

      Range rng = Between(open.range(), close.range());
      // Constant keys become index steps of a static traversal, for example a[0] or a["k"]. Any
      // other key, such as a[i], makes an IndexExpr that is evaluated at run time.
      if (key->kind == NodeKind::LiteralValueExpr) {
        ret = makeRelativeTraversal(ret, indexStep(static_cast<LiteralValueExpr*>(key)->value, rng), rng);
      } else if (key->kind == NodeKind::TemplateExpr && static_cast<TemplateExpr*>(key)->IsStringLiteral()) {
        // A string-literal template is taken to hold a single literal part, whose value becomes
        // the key.
        const Value& part = static_cast<const LiteralValueExpr*>(static_cast<TemplateExpr*>(key)->parts[0])->value;
        // A template of one literal evaluates to that string; an unknown
        // part (an error placeholder) makes an unknown string.
        Value k = part.IsKnown() && !part.IsNull() ? part : Value::Unknown(Type::String());
        ret = makeRelativeTraversal(ret, indexStep(std::move(k), rng), rng);
      } else {
        auto* ix = make<IndexExpr>(Between(from->range, rng));
        ix->collection = ret;
        ix->key = key;
        ix->open_range = open.range();
        ix->bracket_range = rng;
        ix->height = heightOf({ret, key});
        ret = ix;
      }
      continue;
    }
    break;
  }
  return ret;
}

// Chooses the kind of term from its first token. Traversals and operators after the term are left
// to the callers.
Expr* Parser::parseTerm() {
  Tok start = peek();
  switch (start.type) {
    case TT::OParen: {
      Tok oParen = read();
      pushNewlines(false);
      const size_t mark = diags_.size();
      Expr* expr = parseExpression();
      // Any new error inside the parentheses skips to the closing ")". The inner expression is
      // returned unwrapped, and the newline mode is popped on this path too.
      if (errorsSince(mark)) {
        // Try to land after the closing parenthesis so that the next parse
        // has a chance of finding something valid.
        recover(TT::CParen);
        popNewlines();
        return expr;
      }
      Tok close = peek();
      // A missing ")" is reported and starts recovery. The token in its place is still consumed as
      // the closer, so the node is complete.
      if (close.type != TT::CParen) {
        error("Unbalanced parentheses", "Expected a closing parenthesis to terminate the expression.",
              close.range(), Between(start.range(), close.range()));
        recovery_ = true;
      }
      Tok cParen = read();
      popNewlines();
      auto* p = make<ParenthesesExpr>(Between(oParen.range(), cParen.range()));
      p->expr = expr;
      p->height = expr->height + 1;
      return p;
    }
    case TT::NumberLit: {
      Tok tok = read();
      Value v = numberValue(tok);
      return literal(std::move(v), tok.range());
    }
    case TT::Ident: {
      Tok tok = read();
      // The words true, false and null are plain identifiers, so they become literals only when
      // not followed by "(". "true(" is parsed as a call.
      if (peek().type == TT::OParen) return finishFunctionCall(tok);
      std::string_view name = tok.bytes();
      if (name == "true") return literal(Value::True(), tok.range());
      if (name == "false") return literal(Value::False(), tok.range());
      if (name == "null") return literal(Value::Null(Type::Dynamic()), tok.range());
      auto* e = make<ScopeTraversalExpr>(tok.range());
      // Size the step list for the `.name` steps that follow (the usual
      // `var.x`, `module.m.out`), so it is allocated once and without slack.
      size_t steps = 1;
      // Scans the raw tokens ahead for alternating dot and name or number pairs. Example: for
      // "module.m.out" it counts 3 steps. This sets only the reserved size, and parseTraversals
      // can still append more.
      for (size_t i = next_; i + 1 < toks_.size() && toks_[i].type == TT::Dot &&
                             (toks_[i + 1].type == TT::Ident || toks_[i + 1].type == TT::NumberLit);
           i += 2) {
        ++steps;
      }
      e->traversal.reserve(steps);
      Traverser root;
      root.kind = Traverser::Kind::Root;
      root.name = std::string(name);
      root.range = tok.range();
      e->traversal.push_back(std::move(root));
      return e;
    }
    case TT::OQuote:
    case TT::OHeredoc: {
      Tok open = read();
      TT closer = opposite(open.type);
      // Only the "<<-" heredoc form strips common indentation; plain "<<" keeps the text as
      // written.
      bool flush = open.type == TT::OHeredoc && open.bytes().size() >= 3 && open.bytes().substr(0, 3) == "<<-";
      bool passthru = false;
      Range srcRange;
      ScratchLists<Expr*>::Lease lease(scratch_.exprs);
      std::vector<Expr*>& exprs = *lease;
      // The closing quote or heredoc marker is consumed inside parseTemplateInner, so prevRange
      // then gives its range.
      parseTemplateInner(closer, flush, passthru, srcRange, exprs);
      const Range& closeRange = prevRange();
      // A lone interpolation is wrapped rather than turned into a string, so its value keeps its
      // own type.
      if (passthru) {
        auto* w = make<TemplateWrapExpr>(Between(open.range(), closeRange));
        w->wrapped = exprs[0];
        w->height = exprs[0]->height + 1;
        return w;
      }
      auto* t = make<TemplateExpr>(Between(open.range(), closeRange));
      uint32_t h = 0;
      for (Expr* e : exprs) h = std::max(h, e->height);
      t->parts = arena_.CopyList(exprs);
      t->height = h + 1;
      return t;
    }
    case TT::Minus:
    case TT::Bang: {
      Tok tok = read();
      // The operand is a term with its traversals only, so that `-1 + 2`
      // negates 1 and not the sum.
      Expr* operand;
      {
        // The guard bounds chains of prefix operators such as "- - - x", which recurse through
        // parseWithTraversals.
        DepthGuard guard(*this);
        if (guard.exceeded()) {
          Range r = nextRange();
          tooDeep(r);
          operand = placeholder(r);
        } else {
          operand = parseWithTraversals();
        }
      }
      auto* u = make<UnaryOpExpr>(Between(tok.range(), operand->range));
      u->op = start.type == TT::Minus ? Operation::Negate : Operation::LogicalNot;
      u->operand = operand;
      u->symbol_range = tok.range();
      u->height = operand->height + 1;
      return u;
    }
    case TT::OBrack:
      return parseTupleCons();
    case TT::OBrace:
      return parseObjectCons();
    default:
      if (!recovery_) {
        if (start.type == TT::EOF_) {
          error("Missing expression", "Expected the start of an expression, but found the end of the file.",
                start.range());
        } else {
          error("Invalid expression",
                "Expected the start of an expression, but found an invalid expression token.",
                start.range());
        }
      }
      // Recovery is set even when the message is suppressed, so enclosing constructs see the
      // failure.
      recovery_ = true;
      // A placeholder keeps the tree structurally sound.
      return placeholder(start.range());
  }
}

// Newlines are ignored between the parentheses. Arguments are separated by commas, and a trailing
// comma is allowed. A "..." after the last argument sets expand_final and must be followed by ")".
// When an argument fails during recovery, the partial list is kept, including the failed argument.
Expr* Parser::finishFunctionCall(const Tok& name) {
  Tok openTok = read();
  ScratchLists<Expr*>::Lease lease(scratch_.exprs);
  std::vector<Expr*>& args = *lease;
  bool expandFinal = false;
  Tok closeTok;
  pushNewlines(false);  // newlines are free inside the parentheses

  for (;;) {
    Tok tok = peek();
    if (tok.type == TT::CParen) {
      closeTok = read();
      break;
    }
    const size_t mark = diags_.size();
    Expr* arg = parseExpression();
    args.push_back(arg);
    if (failedSince(mark)) {
      // Bail out with a partial argument list.
      recover(TT::CParen);
      break;
    }
    Tok sep = read();
    if (sep.type == TT::CParen) {
      closeTok = sep;
      break;
    }
    if (sep.type == TT::Ellipsis) {
      expandFinal = true;
      if (peek().type != TT::CParen) {
        if (!recovery_) {
          error("Missing closing parenthesis",
                "An expanded function argument (with ...) must be immediately followed by closing "
                "parentheses.",
                sep.range(), Between(name.range(), sep.range()));
        }
        closeTok = recover(TT::CParen);
      } else {
        closeTok = read();
      }
      break;
    }
    // The EOF case comes before the separator check, so an unterminated call gets its own message.
    if (sep.type == TT::EOF_) {
      error("Unterminated function call",
            "There is no closing parenthesis for this function call before the end of the file. This may "
            "be caused by incorrect parethesis nesting elsewhere in this file.",
            Between(name.range(), openTok.range()));
      closeTok = recover(TT::CParen);
      break;
    }
    if (sep.type != TT::Comma) {
      error("Missing argument separator", "A comma is required to separate each function argument from the next.",
            sep.range(), Between(name.range(), sep.range()));
      closeTok = recover(TT::CParen);
      break;
    }
    if (peek().type == TT::CParen) {
      // A trailing comma after the last argument.
      closeTok = read();
      break;
    }
  }
  popNewlines();

  auto* call = make<FunctionCallExpr>(Between(name.range(), closeTok.range()));
  call->name = arena_.CopyString(name.bytes());
  uint32_t h = 0;
  for (Expr* a : args) h = std::max(h, a->height);
  call->args = arena_.CopyList(args);
  call->height = h + 1;
  call->expand_final = expandFinal;
  call->name_range = name.range();
  call->open_paren_range = openTok.range();
  call->close_paren_range = closeTok.range();
  return call;
}

// The Pop guard restores the newline mode on every return, including the hand-off to
// finishForExpr, which pushes its own mode as well.
Expr* Parser::parseTupleCons() {
  Tok open = read();
  pushNewlines(false);
  struct Pop {
    Parser& p;
    ~Pop() { p.popNewlines(); }
  } pop{*this};

  // "[for" starts a tuple comprehension instead of a list of items.
  if (isKeyword(peek(), "for")) return finishForExpr(open);

  Tok close;
  ScratchLists<Expr*>::Lease lease(scratch_.exprs);
  std::vector<Expr*>& exprs = *lease;
  for (;;) {
    Tok next = peek();
    if (next.type == TT::CBrack) {
      close = read();
      break;
    }
    const size_t mark = diags_.size();
    Expr* e = parseExpression();
    exprs.push_back(e);
    if (failedSince(mark)) {
      close = recover(TT::CBrack);
      break;
    }
    next = peek();
    if (next.type == TT::CBrack) {
      close = read();
      break;
    }
    // Anything other than "," or "]" after an item ends the tuple. Tokens are skipped to the
    // matching "]".
    if (next.type != TT::Comma) {
      if (!recovery_) {
        if (next.type == TT::EOF_) {
          error("Unterminated tuple constructor expression",
                "There is no corresponding closing bracket before the end of the file. This may be "
                "caused by incorrect bracket nesting elsewhere in this file.",
                open.range());
        } else {
          error("Missing item separator", "Expected a comma to mark the beginning of the next item.",
                next.range(), Between(open.range(), next.range()));
        }
      }
      close = recover(TT::CBrack);
      break;
    }
    read();  // the comma
  }

  auto* t = make<TupleConsExpr>(Between(open.range(), close.range()));
  uint32_t h = 0;
  for (Expr* e : exprs) h = std::max(h, e->height);
  t->exprs = arena_.CopyList(exprs);
  t->height = h + 1;
  t->open_range = open.range();
  return t;
}

// The "for" check ignores newlines so that "{" followed by a line break and then "for" is still
// found. Items are then separated by newlines or commas, so newline counting is switched on.
// Because the memo is keyed on the newline mode, the next peek rescans after the switch.
Expr* Parser::parseObjectCons() {
  Tok open = read();
  // A `for` may start on the line after the brace.
  pushNewlines(false);
  const bool isFor = isKeyword(peek(), "for");
  popNewlines();
  pushNewlines(true);
  struct Pop {
    Parser& p;
    ~Pop() { p.popNewlines(); }
  } pop{*this};

  if (isFor) return finishForExpr(open);

  Tok close;
  ScratchLists<ObjectConsItem>::Lease lease(scratch_.items);
  std::vector<ObjectConsItem>& items = *lease;
  for (;;) {
    Tok next = peek();
    if (next.type == TT::Newline) {
      read();
      continue;
    }
    if (next.type == TT::CBrace) {
      close = read();
      break;
    }
    // Parentheses around a key make it an expression even when it is a bare
    // name; remember them for the key node.
    const bool forceNonLiteral = next.type == TT::OParen;
    size_t mark = diags_.size();
    Expr* keyInner = parseExpression();
    if (failedSince(mark)) {
      close = recover(TT::CBrace);
      break;
    }
    // The key node takes the inner expression's range and height plus one. The flag records a
    // parenthesised key.
    auto* key = make<ObjectConsKeyExpr>(keyInner->range);
    key->wrapped = keyInner;
    key->force_non_literal = forceNonLiteral;
    key->height = keyInner->height + 1;

    next = peek();
    // Both "=" and ":" separate a key from its value.
    if (next.type != TT::Equal && next.type != TT::Colon) {
      if (!recovery_) {
        switch (next.type) {
          case TT::Newline:
          case TT::Comma:
            error("Missing attribute value",
                  "Expected an attribute value, introduced by an equals sign (\"=\").", next.range(),
                  Between(open.range(), next.range()));
            break;
          case TT::Ident:
            // Often an HCL 1 style name with a period and digits in it.
            error("Missing key/value separator",
                  "Expected an equals sign (\"=\") to mark the beginning of the attribute value. If "
                  "you intended to given an attribute name containing periods or spaces, write the "
                  "name in quotes to create a string literal.",
                  next.range(), Between(open.range(), next.range()));
            break;
          case TT::EOF_:
            error("Unterminated object constructor expression",
                  "There is no corresponding closing brace before the end of the file. This may be "
                  "caused by incorrect brace nesting elsewhere in this file.",
                  open.range());
            break;
          default:
            error("Missing key/value separator",
                  "Expected an equals sign (\"=\") to mark the beginning of the attribute value.",
                  next.range(), Between(open.range(), next.range()));
            break;
        }
      }
      close = recover(TT::CBrace);
      break;
    }
    read();  // = or :

    mark = diags_.size();
    Expr* value = parseExpression();
    if (failedSince(mark)) {
      close = recover(TT::CBrace);
      break;
    }
    items.push_back(ObjectConsItem{key, value});

    next = peek();
    if (next.type == TT::CBrace) {
      close = read();
      break;
    }
    if (next.type != TT::Comma && next.type != TT::Newline) {
      if (!recovery_) {
        if (next.type == TT::EOF_) {
          error("Unterminated object constructor expression",
                "There is no corresponding closing brace before the end of the file. This may be "
                "caused by incorrect brace nesting elsewhere in this file.",
                open.range());
        } else {
          error("Missing attribute separator",
                "Expected a newline or comma to mark the beginning of the next attribute.", next.range(),
                Between(open.range(), next.range()));
        }
      }
      close = recover(TT::CBrace);
      break;
    }
    // Consumes the separator. Blank lines after it are skipped at the top of the loop.
    read();  // , or newline
  }

  auto* o = make<ObjectConsExpr>(Between(open.range(), close.range()));
  uint32_t h = 0;
  for (const ObjectConsItem& it : items) h = std::max({h, it.key->height, it.value->height});
  o->items = arena_.CopyList(items);
  o->height = h + 1;
  o->open_range = open.range();
  return o;
}

// Parses "for [k,] v in coll : [kexpr =>] vexpr [...] [if cond]" up to the closer that matches the
// opening bracket or brace. Newlines are ignored throughout. The object-only parts are checked
// after the close, so their errors can show the whole expression as context.
Expr* Parser::finishForExpr(const Tok& open) {
  pushNewlines(false);
  struct Pop {
    Parser& p;
    ~Pop() { p.popNewlines(); }
  } pop{*this};
  read();  // `for`

  const bool makeObj = open.type == TT::OBrace;
  const TT closeType = makeObj ? TT::CBrace : TT::CBrack;
  // Reports the problem at the next token unless recovering, skips to the matching closer, and
  // returns a placeholder covering the whole construct.
  auto fail = [&](const char* detail) -> Expr* {
    if (!recovery_) {
      Tok p = peek();
      error("Invalid 'for' expression", detail, p.range(), Between(open.range(), p.range()));
    }
    Tok close = recover(closeType);
    return placeholder(Between(open.range(), close.range()));
  };

  std::string keyName, valName;
  if (peek().type != TT::Ident) return fail("For expression requires variable name after 'for'.");
  valName = std::string(read().bytes());
  if (peek().type == TT::Comma) {
    // With a single name, that name is the value variable. With two names, the first becomes the
    // key variable.
    keyName = std::move(valName);
    read();
    if (peek().type != TT::Ident) return fail("For expression requires value variable name after comma.");
    valName = std::string(read().bytes());
  }
  if (!isKeyword(peek(), "in")) return fail("For expression requires the 'in' keyword after its name declarations.");
  read();

  size_t mark = diags_.size();
  Expr* coll = parseExpression();
  if (failedSince(mark)) {
    Tok close = recover(closeType);
    return placeholder(Between(open.range(), close.range()));
  }
  if (peek().type != TT::Colon) return fail("For expression requires a colon after the collection expression.");
  read();

  Expr* keyExpr = nullptr;
  // The mark is taken before the value expression, so a failure in either half of the "=>" form
  // leads to recovery.
  mark = diags_.size();
  Expr* valExpr = parseExpression();
  if (peek().type == TT::FatArrow) {
    read();
    keyExpr = valExpr;
    valExpr = parseExpression();
  }
  if (failedSince(mark)) {
    Tok close = recover(closeType);
    return placeholder(Between(open.range(), close.range()));
  }

  bool group = false;
  Tok ellipsis;
  if (peek().type == TT::Ellipsis) {
    ellipsis = read();
    group = true;
  }

  Expr* condExpr = nullptr;
  if (isKeyword(peek(), "if")) {
    read();
    mark = diags_.size();
    condExpr = parseExpression();
    if (failedSince(mark)) {
      Tok close = recover(closeType);
      return placeholder(Between(open.range(), close.range()));
    }
  }

  Tok close;
  if (peek().type == closeType) {
    close = read();
  } else {
    if (!recovery_) {
      Tok p = peek();
      error("Invalid 'for' expression", "Extra characters after the end of the 'for' expression.", p.range(),
            Between(open.range(), p.range()));
    }
    close = recover(closeType);
  }

  const Range whole = Between(open.range(), close.range());
  // A tuple takes only a value, while an object needs "key => value". These misuses are reported,
  // but the ForExpr is still built with what was parsed.
  if (!makeObj) {
    if (keyExpr) {
      error("Invalid 'for' expression", "Key expression is not valid when building a tuple.", keyExpr->range,
            whole);
    }
    if (group) {
      error("Invalid 'for' expression", "Grouping ellipsis (...) cannot be used when building a tuple.",
            ellipsis.range(), whole);
    }
  } else if (!keyExpr) {
    error("Invalid 'for' expression", "Key expression is required when building an object.", valExpr->range,
          whole);
  }

  auto* f = make<ForExpr>(whole);
  f->key_var = arena_.CopyString(keyName);
  f->value_var = arena_.CopyString(valName);
  f->collection = coll;
  f->key_expr = keyExpr;
  f->value_expr = valExpr;
  f->cond_expr = condExpr;
  f->group = group;
  f->open_range = open.range();
  f->close_range = close.range();
  // Wraps each per-element expression in a ChildScope whose owner is the for node. The collection
  // is not wrapped, and absent parts stay null.
  auto scope = [&](Expr* e) -> ChildScope* {
    if (!e) return nullptr;
    auto* s = make<ChildScope>(e->range);
    s->owner = f;
    s->expr = e;
    s->height = e->height + 1;
    return s;
  };
  f->key_scope = scope(keyExpr);
  f->value_scope = scope(valExpr);
  f->cond_scope = scope(condExpr);
  f->height = heightOf({coll, f->key_scope, f->value_scope, f->cond_scope});
  return f;
}

// ============================================================================
// Templates
// ============================================================================

void Parser::parseTemplateParts(TT end, Range& srcRange, std::vector<TemplatePart>& parts) {
  const Range startRange = nextRange();
  // A literal sets nextCanTrimPrev, and every other token clears it. "${~" therefore trims only a
  // literal that comes directly before it, while "~}" sets ltrimNext to trim the literal that
  // comes directly after.
  bool ltrimNext = false;
  bool nextCanTrimPrev = false;
  Range endRange;

  // Example: the literal "a  " before "${~x}" becomes "a". The opener must be three bytes ending
  // in "~", that is "${~" or "%{~".
  auto trimPrev = [&](const Tok& opener, bool canTrimPrev) {
    // `${~` and `%{~` strip the white space at the end of the literal before.
    if (canTrimPrev && opener.bytes().size() == 3 && opener.bytes()[2] == '~' && !parts.empty() &&
        parts.back().kind == TemplatePart::Kind::Literal) {
      std::string& v = parts.back().val;
      v.resize(detail::TrimRightSpace(v).size());
    }
  };

  for (;;) {
    Tok next = read();
    if (next.type == end) {
      endRange = next.range();
      break;
    }
    const bool ltrim = ltrimNext;
    ltrimNext = false;
    const bool canTrimPrev = nextCanTrimPrev;
    nextCanTrimPrev = false;

    if (next.type == TT::StringLit || next.type == TT::QuotedLit) {
      TemplatePart p;
      p.kind = TemplatePart::Kind::Literal;
      p.val = ParseStringLiteralToken(*next.src, diags_);
      // Example: after "${x~}", the literal " b" becomes "b".
      if (ltrim) p.val.erase(0, p.val.size() - detail::TrimLeftSpace(p.val).size());
      p.range = next.range();
      parts.push_back(std::move(p));
      nextCanTrimPrev = true;
      continue;
    }

    if (next.type == TT::TemplateInterp) {
      trimPrev(next, canTrimPrev);
      pushNewlines(false);
      // The expression is parsed with newlines ignored. The closing "}" or "~}" is checked
      // separately below.
      Expr* expr = parseExpression();
      Tok close = peek();
      if (close.type != TT::TemplateSeqEnd) {
        if (!recovery_) {
          if (close.type == TT::EOF_) {
            error("Unclosed template interpolation sequence",
                  "There is no closing brace for this interpolation sequence before the end of the "
                  "file. This might be caused by incorrect nesting inside the given expression.",
                  startRange);
          } else if (close.type == TT::Colon) {
            error("Extra characters after interpolation expression",
                  "Template interpolation doesn't expect a colon at this location. Did you intend "
                  "this to be a literal sequence to be processed as part of another language? If so, "
                  "you can escape it by starting with \"$${\" instead of just \"${\".",
                  close.range(), Between(startRange, close.range()));
          } else if ((close.type == TT::CQuote || close.type == TT::OQuote) && end == TT::CQuote) {
            // Most likely a quote inside the sequence ended the string.
            error("Unclosed template interpolation sequence",
                  "There is no closing brace for this interpolation sequence before the end of the "
                  "quoted template. This might be caused by incorrect nesting inside the given expression.",
                  startRange);
          } else {
            error("Extra characters after interpolation expression",
                  "Expected a closing brace to end the interpolation expression, but found extra "
                  "characters.\n\nThis can happen when you include interpolation syntax for another "
                  "language, such as shell scripting, but forget to escape the interpolation start "
                  "token. If this is an embedded sequence for another language, escape it by "
                  "starting with \"$${\" instead of just \"${\".",
                  close.range(), Between(startRange, close.range()));
          }
        }
        recover(TT::TemplateSeqEnd);
      } else {
        read();
        // `~}` strips the white space at the start of the next literal.
        if (close.bytes().size() == 2 && close.bytes()[0] == '~') ltrimNext = true;
      }
      popNewlines();
      TemplatePart p;
      p.kind = TemplatePart::Kind::Interp;
      p.expr = expr;
      p.range = Between(next.range(), close.range());
      parts.push_back(std::move(p));
      continue;
    }

    if (next.type == TT::TemplateControl) {
      trimPrev(next, canTrimPrev);
      pushNewlines(false);
      Tok kw = peek();
      if (kw.type != TT::Ident) {
        if (!recovery_) {
          error("Invalid template directive",
                "A template directive keyword (\"if\", \"for\", etc) is expected at the beginning of a "
                "%{ sequence.",
                kw.range(), Between(next.range(), kw.range()));
        }
        recover(TT::TemplateSeqEnd);
        popNewlines();
        continue;
      }
      read();
      std::string_view word = kw.bytes();
      TemplatePart p;
      // The if and for directives carry an expression. Each range runs from the opener to the next
      // token, which is the closer when the directive is well formed.
      if (word == "if") {
        p.kind = TemplatePart::Kind::If;
        p.expr = parseExpression();
        p.range = Between(next.range(), nextRange());
      } else if (word == "else") {
        p.kind = TemplatePart::Kind::Else;
        p.range = Between(next.range(), nextRange());
      } else if (word == "endif") {
        p.kind = TemplatePart::Kind::EndIf;
        p.range = Between(next.range(), nextRange());
      } else if (word == "for") {
        // Pops the newline mode itself, so each caller can simply continue.
        auto bad = [&](const char* detail) {
          if (!recovery_) error("Invalid 'for' directive", detail, peek().range());
          recover(TT::TemplateSeqEnd);
          popNewlines();
        };
        if (peek().type != TT::Ident) {
          bad("For directive requires variable name after 'for'.");
          continue;
        }
        std::string valueName(read().bytes());
        std::string keyName;
        if (peek().type == TT::Comma) {
          keyName = std::move(valueName);
          read();
          if (peek().type != TT::Ident) {
            bad("For directive requires value variable name after comma.");
            continue;
          }
          valueName = std::string(read().bytes());
        }
        if (!isKeyword(peek(), "in")) {
          bad("For directive requires 'in' keyword after names.");
          continue;
        }
        read();
        p.kind = TemplatePart::Kind::For;
        p.key_var = std::move(keyName);
        p.value_var = std::move(valueName);
        p.expr = parseExpression();
        p.range = Between(next.range(), nextRange());
      } else if (word == "endfor") {
        p.kind = TemplatePart::Kind::EndFor;
        p.range = Between(next.range(), nextRange());
      } else {
        if (!recovery_) {
          std::string suggestion;
          // Offers the first keyword within an edit distance under 3. Example: "esle" is 4 from
          // "if" and "for" but 2 from "else", so "else" is suggested.
          for (const char* s : {"if", "for", "else", "endif", "endfor"}) {
            if (levenshtein(word, s) < 3) {
              suggestion = std::string(" Did you mean ") + detail::GoQuote(s) + "?";
              break;
            }
          }
          error("Invalid template control keyword",
                detail::GoQuote(word) + " is not a valid template control keyword." + suggestion, kw.range(),
                Between(next.range(), kw.range()));
        }
        recover(TT::TemplateSeqEnd);
        popNewlines();
        continue;
      }
      parts.push_back(std::move(p));

      Tok close = peek();
      if (close.type != TT::TemplateSeqEnd) {
        if (!recovery_) {
          error("Extra characters in " + std::string(word) + " marker",
                "Expected a closing brace to end the sequence, but found extra characters.", close.range(),
                Between(startRange, close.range()));
        }
        recover(TT::TemplateSeqEnd);
      } else {
        read();
        if (close.bytes().size() == 2 && close.bytes()[0] == '~') ltrimNext = true;
      }
      popNewlines();
      continue;
    }

    // Anything else, such as EOF before the closing quote, ends the template after skipping to its
    // end token.
    if (!recovery_) {
      error("Unterminated template string", "No closing marker was found for the string.", next.range(),
            Between(startRange, next.range()));
    }
    Tok final = recover(end);
    endRange = final.range();
    break;
  }

  if (parts.empty()) {
    // An empty template means the empty string: a zero-width literal at the
    // end of the first token after the opener (where the reference puts it).
    TemplatePart p;
    p.kind = TemplatePart::Kind::Literal;
    p.range = Range{startRange.filename, startRange.end, startRange.end};
    parts.push_back(std::move(p));
  }
  // Always end with an end marker, so unbalanced directives can be
  // reported at a sensible place.
  TemplatePart endPart;
  endPart.kind = TemplatePart::Kind::End;
  endPart.range = endRange;
  parts.push_back(std::move(endPart));
  srcRange = Between(startRange, endRange);
}

// Finds the smallest indentation over the literals that begin lines, then removes that many
// characters from each of them. Example: lines "    a\n" and "  b\n" give a minimum of 2, leaving
// "  a\n" and "b\n".
void Parser::flushHeredoc(std::vector<TemplatePart>& parts) {
  // Indentation is counted in characters (grapheme clusters), and only
  // lines that are not blank count towards the smallest indentation.
  constexpr size_t kNone = static_cast<size_t>(-1);
  // kNone means no line has been counted yet. If every line was blank, it stays kNone and nothing
  // is stripped.
  size_t minSpaces = kNone;
  bool newline = true;
  std::vector<TemplatePart*> adjust;
  for (TemplatePart& part : parts) {
    if (newline) {
      newline = false;
      size_t spaces;
      if (part.kind == TemplatePart::Kind::Literal) {
        std::string_view orig = part.val;
        std::string_view trimmed = detail::TrimLeftSpace(orig);
        // A blank line is only white space up to its newline. It is neither counted nor adjusted,
        // so its white space is kept.
        if (trimmed.empty() && !orig.empty() && orig.back() == '\n') {
          spaces = kNone;  // a blank line
        } else {
          std::string_view ws = orig.substr(0, orig.size() - trimmed.size());
          spaces = 0;
          while (!ws.empty()) {
            ws.remove_prefix(detail::FirstClusterLen(ws));
            ++spaces;
          }
          adjust.push_back(&part);
        }
      } else if (part.kind == TemplatePart::Kind::End) {
        break;
      } else {
        // Anything but text at the start of a line means no indentation.
        spaces = 0;
      }
      // A line that starts with an interpolation or directive counts as indentation 0, which turns
      // off stripping for the whole heredoc.
      minSpaces = std::min(minSpaces, spaces);
    }
    // A literal ending in a newline means the next part starts a line.
    if (part.kind == TemplatePart::Kind::Literal && !part.val.empty() && part.val.back() == '\n') newline = true;
  }
  if (minSpaces == kNone) return;
  for (TemplatePart* p : adjust) {
    size_t bytes = 0;
    std::string_view v = p->val;
    // Counts the bytes of the first minSpaces characters, stopping early if the literal is
    // shorter. Column moves by characters and byte offset by bytes.
    for (size_t i = 0; i < minSpaces && bytes < v.size(); ++i) bytes += detail::FirstClusterLen(v.substr(bytes));
    p->val.erase(0, bytes);
    p->range.start.column += static_cast<int64_t>(minSpaces);
    p->range.start.byte += static_cast<int64_t>(bytes);
  }
}

// Matches up the directives of a template's parts into expressions.
class TemplateParser {
 public:
  TemplateParser(Parser& p, std::vector<TemplatePart>& parts) : p_(p), parts_(parts) {}

  // Each iteration consumes at least one part, and the final End part stops the loop.
  void parseRoot(std::vector<Expr*>& exprs) {
    while (peek().kind != TemplatePart::Kind::End) exprs.push_back(parseExpr());
  }

 private:
  TemplatePart& peek() { return parts_[pos_]; }
  TemplatePart& read() {
    TemplatePart& t = parts_[pos_];
    if (t.kind != TemplatePart::Kind::End) ++pos_;
    return t;
  }

  template <class T>
  T* make(const Range& r) {
    T* n = p_.arena().New<T>();
    n->range = r;
    return n;
  }
  LiteralValueExpr* literal(Value v, const Range& r) {
    auto* n = make<LiteralValueExpr>(r);
    n->value = std::move(v);
    return n;
  }
  void error(std::string summary, std::string detail, const Range& subject) {
    p_.diags().Add(Diagnostic{Severity::Error, std::move(summary), std::move(detail), subject, std::nullopt});
  }
  // Callers always pass at least one expression, inserting an empty string literal when a branch
  // is empty. The range runs from the first part to the last.
  TemplateExpr* templateOf(std::vector<Expr*> exprs) {
    auto* t = make<TemplateExpr>(Between(exprs.front()->range, exprs.back()->range));
    uint32_t h = 0;
    for (Expr* e : exprs) h = std::max(h, e->height);
    t->parts = p_.arena().CopyList(exprs);
    t->height = h + 1;
    return t;
  }

  Expr* parseExpr() {
    TemplatePart& next = peek();
    switch (next.kind) {
      case TemplatePart::Kind::Literal: {
        read();
        // ASCII text is already in normal form.
        bool ascii = std::all_of(next.val.begin(), next.val.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        return literal(ascii ? Value::StringValNormalized(std::move(next.val)) : Value::StringVal(next.val),
                       next.range);
      }
      case TemplatePart::Kind::Interp:
        read();
        return next.expr;
      case TemplatePart::Kind::If:
      case TemplatePart::Kind::For: {
        // Directives beyond the limit are skipped as a whole rather than parsed.
        if (depth_ >= kMaxNestingDepth) return skipTooDeep();
        ++depth_;
        Expr* e = next.kind == TemplatePart::Kind::If ? parseIf() : parseFor();
        --depth_;
        return e;
      }
      case TemplatePart::Kind::End:
        read();
        error("Unexpected end of template", "The control directives within this template are unbalanced.",
              next.range);
        return literal(Value::DynamicVal(), next.range);
      default:
        read();
        error(std::string("Unexpected ") + ctrlName(next.kind) + " directive",
              "The control directives within this template are unbalanced.", next.range);
        return literal(Value::DynamicVal(), next.range);
    }
  }

  // Directives nested beyond the limit: report, then skip to the end of the
  // outermost one being skipped.
  Expr* skipTooDeep() {
    const Range where = peek().range;
    p_.diags().Add(Diagnostic{Severity::Error, "Nesting too deep",
                              "This construct is nested more than " + std::to_string(kMaxNestingDepth) +
                                  " levels deep, which is more than this parser supports.",
                              where, std::nullopt});
    int nest = 0;
    for (;;) {
      TemplatePart& t = peek();
      if (t.kind == TemplatePart::Kind::End) break;
      read();
      if (t.kind == TemplatePart::Kind::If || t.kind == TemplatePart::Kind::For) ++nest;
      if ((t.kind == TemplatePart::Kind::EndIf || t.kind == TemplatePart::Kind::EndFor) && --nest == 0) break;
    }
    return literal(Value::DynamicVal(), where);
  }

  // Collects parts into the true branch until an else, then into the false branch, until the
  // endif. A second else, an endfor, or the template's end replaces the whole if with a dynamic
  // placeholder at that part.
  Expr* parseIf() {
    TemplatePart& openIf = read();
    std::vector<Expr*> ifExprs, elseExprs;
    std::vector<Expr*>* current = &ifExprs;
    Range endifRange;
    for (;;) {
      TemplatePart& next = peek();
      if (next.kind == TemplatePart::Kind::End) {
        error("Unexpected end of template",
              "The if directive at " + detail::RangeString(openIf.range) +
                  " is missing its corresponding endif directive.",
              next.range);
        return literal(Value::DynamicVal(), next.range);
      }
      if (next.kind == TemplatePart::Kind::Else || next.kind == TemplatePart::Kind::EndIf ||
          next.kind == TemplatePart::Kind::EndFor) {
        read();
        if (next.kind == TemplatePart::Kind::Else) {
          if (current == &ifExprs) {
            current = &elseExprs;
            continue;
          }
          error("Unexpected else directive",
                "Already in the else clause for the if started at " + detail::RangeString(openIf.range) + ".",
                next.range);
        } else if (next.kind == TemplatePart::Kind::EndIf) {
          endifRange = next.range;
          break;
        } else {
          error(std::string("Unexpected ") + ctrlName(next.kind) + " directive",
                "Expecting an endif directive for the if started at " + detail::RangeString(openIf.range) + ".",
                next.range);
        }
        return literal(Value::DynamicVal(), next.range);
      }
      current->push_back(parseExpr());
    }
    // An empty true branch becomes an empty string at the end of the if marker. An empty false
    // branch becomes one at the start of the endif marker.
    if (ifExprs.empty()) {
      ifExprs.push_back(literal(Value::StringVal(""),
                                Range{openIf.range.filename, openIf.range.end, openIf.range.end}));
    }
    if (elseExprs.empty()) {
      elseExprs.push_back(
          literal(Value::StringVal(""), Range{endifRange.filename, endifRange.start, endifRange.start}));
    }
    TemplateExpr* t = templateOf(std::move(ifExprs));
    TemplateExpr* f = templateOf(std::move(elseExprs));
    auto* c = make<ConditionalExpr>(Between(openIf.range, endifRange));
    c->condition = openIf.expr;
    c->true_result = t;
    c->false_result = f;
    c->height = heightOf({openIf.expr, t, f});
    return c;
  }

  // Collects the body up to the matching endfor and turns it into a template in a ChildScope of a
  // ForExpr. That ForExpr is then wrapped in a TemplateJoinExpr. The key variable is empty when
  // the directive named only one variable.
  Expr* parseFor() {
    TemplatePart& openFor = read();
    std::vector<Expr*> content;
    Range endforRange;
    for (;;) {
      TemplatePart& next = peek();
      if (next.kind == TemplatePart::Kind::End) {
        error("Unexpected end of template",
              "The for directive at " + detail::RangeString(openFor.range) +
                  " is missing its corresponding endfor directive.",
              next.range);
        return literal(Value::DynamicVal(), next.range);
      }
      if (next.kind == TemplatePart::Kind::Else || next.kind == TemplatePart::Kind::EndIf ||
          next.kind == TemplatePart::Kind::EndFor) {
        read();
        if (next.kind == TemplatePart::Kind::Else) {
          error("Unexpected else directive", "An else clause is not expected for a for directive.", next.range);
        } else if (next.kind == TemplatePart::Kind::EndFor) {
          endforRange = next.range;
          break;
        } else {
          error(std::string("Unexpected ") + ctrlName(next.kind) + " directive",
                "Expecting an endfor directive corresponding to the for directive at " +
                    detail::RangeString(openFor.range) + ".",
                next.range);
        }
        return literal(Value::DynamicVal(), next.range);
      }
      content.push_back(parseExpr());
    }
    if (content.empty()) {
      content.push_back(literal(Value::StringVal(""),
                                Range{openFor.range.filename, openFor.range.end, openFor.range.end}));
    }
    TemplateExpr* body = templateOf(std::move(content));
    auto* f = make<ForExpr>(Between(openFor.range, endforRange));
    f->key_var = p_.arena().CopyString(openFor.key_var);
    f->value_var = p_.arena().CopyString(openFor.value_var);
    f->collection = openFor.expr;
    f->value_expr = body;
    f->open_range = openFor.range;
    f->close_range = endforRange;
    auto* scope = make<ChildScope>(body->range);
    scope->owner = f;
    scope->expr = body;
    scope->height = body->height + 1;
    f->value_scope = scope;
    f->height = heightOf({openFor.expr, scope});
    auto* join = make<TemplateJoinExpr>(f->range);
    join->tuple = f;
    join->height = f->height + 1;
    return join;
  }

  Parser& p_;
  std::vector<TemplatePart>& parts_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Runs three stages in order: the flat parts, heredoc flushing when requested, then the directive
// tree. The passthrough check reads only part kinds, so flushing does not affect it. Example:
// "${x}" gives [Interp, End] and passes through, but "a${x}" and "${x}${y}" do not.
Expr* Parser::parseTemplateInner(TT end, bool flush, bool& passthru, Range& srcRange,
                                 std::vector<Expr*>& exprs) {
  ScratchLists<TemplatePart>::Lease lease(scratch_.templateParts);
  std::vector<TemplatePart>& parts = *lease;
  parseTemplateParts(end, srcRange, parts);
  if (flush) flushHeredoc(parts);
  TemplateParser tp(*this, parts);
  tp.parseRoot(exprs);
  // One interpolation and nothing else ("${x}") passes x's value through
  // unconverted.
  passthru = parts.size() == 2 && parts[0].kind == TemplatePart::Kind::Interp;
  return nullptr;
}

// Used for a whole text lexed as a template, ending at EOF. The node's range is the source range
// of the parts, since there are no quotes around them.
Expr* Parser::parseTemplate(TT end, bool flush) {
  bool passthru = false;
  Range rng;
  ScratchLists<Expr*>::Lease lease(scratch_.exprs);
  std::vector<Expr*>& exprs = *lease;
  parseTemplateInner(end, flush, passthru, rng, exprs);
  if (passthru) {
    auto* w = make<TemplateWrapExpr>(rng);
    w->wrapped = exprs[0];
    w->height = exprs[0]->height + 1;
    return w;
  }
  auto* t = make<TemplateExpr>(rng);
  uint32_t h = 0;
  for (Expr* e : exprs) h = std::max(h, e->height);
  t->parts = arena_.CopyList(exprs);
  t->height = h + 1;
  return t;
}

}  // namespace

// ============================================================================
// Entry points
// ============================================================================

namespace {

// The calling thread's scratch space (tokens, child lists), lent to one
// parse at a time. Tokens live only while their text is parsed; reusing
// them and the lists spares a parse on every keystroke from allocating (and
// faulting in) fresh memory each time.
class LentScratch {
 public:
  // Only one LentScratch per thread holds the thread's slot. A parse started while another parse
  // on the same thread holds the slot gets its own fresh scratch instead.
  LentScratch() : lent_(!slot().busy) {
    if (lent_) slot().busy = true;
  }
  ~LentScratch() {
    if (!lent_) return;
    Slot& s = slot();
    // After an unusually large text, give the memory back.
    if (s.scratch.lexed.tokens.capacity() > kKeepTokens) s.scratch = ParseScratch();
    s.busy = false;
  }
  LentScratch(const LentScratch&) = delete;
  LentScratch& operator=(const LentScratch&) = delete;

  ParseScratch& get() { return lent_ ? slot().scratch : own_; }

 private:
  static constexpr size_t kKeepTokens = size_t{1} << 16;
  struct Slot {
    ParseScratch scratch;
    bool busy = false;
  };
  // Each thread has its own slot, so no locking is needed.
  static Slot& slot() {
    thread_local Slot s;
    return s;
  }

  bool lent_;
  ParseScratch own_;
};

}  // namespace

// The lexer's diagnostics come first, and the parser appends its own after them. Names and labels
// are copied into the arena. The arena is then moved into the File, so the nodes outlive the
// scratch tokens, which return to the slot when lent is destroyed.
File ParseConfig(std::string_view src, std::string_view filename, Pos start) {
  auto name = FileName::Intern(filename);
  LentScratch lent;
  ParseScratch& scratch = lent.get();
  LexResult& lexed = scratch.lexed;
  LexInto(lexed, LexMode::Config, src, name, start);
  auto arena = std::make_shared<NodeArena>();
  // Real files have about one node for every two or three tokens.
  arena->Reserve(lexed.tokens.size() / 2);
  File file;
  file.diags = std::move(lexed.diags);
  Parser p(scratch, *arena, file.diags);
  file.body = p.parseBody(TokenType::EOF_);
  // The File keeps its own copy of the source text.
  file.bytes = std::string(src);
  file.arena = std::move(arena);
  return file;
}

// Parses one expression with newlines ignored. Leftover tokens are reported unless recovery
// already explains them.
ParsedExpr ParseExpression(std::string_view src, std::string_view filename, Pos start) {
  auto name = FileName::Intern(filename);
  LentScratch lent;
  ParseScratch& scratch = lent.get();
  LexResult& lexed = scratch.lexed;
  LexInto(lexed, LexMode::Expression, src, name, start);
  auto arena = std::make_shared<NodeArena>();
  ParsedExpr out;
  out.diags = std::move(lexed.diags);
  Parser p(scratch, *arena, out.diags);
  // A standalone expression ignores newlines, as if it were in parentheses.
  p.pushNewlines(false);
  out.expr = p.parseExpression();
  Tok next = p.peek();
  if (next.type != TokenType::EOF_ && !p.recovery()) {
    out.diags.Add(Diagnostic{Severity::Error, "Extra characters after expression",
                             "An expression was successfully parsed, but extra characters were found after it.",
                             next.range(), std::nullopt});
  }
  p.popNewlines();
  out.arena = std::move(arena);
  return out;
}

// Treats the whole input as a template ending at EOF, without heredoc flushing.
ParsedExpr ParseTemplate(std::string_view src, std::string_view filename, Pos start) {
  auto name = FileName::Intern(filename);
  LentScratch lent;
  ParseScratch& scratch = lent.get();
  LexResult& lexed = scratch.lexed;
  LexInto(lexed, LexMode::Template, src, name, start);
  auto arena = std::make_shared<NodeArena>();
  ParsedExpr out;
  out.diags = std::move(lexed.diags);
  Parser p(scratch, *arena, out.diags);
  out.expr = p.parseTemplate(TokenType::EOF_, false);
  out.arena = std::move(arena);
  return out;
}

}  // namespace cw::hcl::syntax
