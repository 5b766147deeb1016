// Shared pieces of the parser's translation units: the token peeker, the parser state and text helpers.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/syntax/parser.h"
#include "hcl/syntax/token.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::syntax::detail {

// A token as the parser sees it: the token itself, or a newline standing in
// for a line comment that swallowed its line break (its range is then the
// whole comment's, as the reference reports it).
struct Tok {
  TokenType type = TokenType::Nil;
  const Token* src = nullptr;  // null for the zero token of unset ranges

  const Range& range() const;
  std::string_view bytes() const { return src ? src->bytes : std::string_view(); }
};

// From a's start to b's end, whatever their order (the reference's
// RangeBetween; after errors b may be the zero range).
inline Range Between(const Range& a, const Range& b) { return Range{a.filename, a.start, b.end}; }

// The items of a template before its directives are matched up into
// expressions.
struct TemplatePart {
  enum class Kind : uint8_t { Literal, Interp, If, For, Else, EndIf, EndFor, End };
  Kind kind = Kind::Literal;
  std::string val;       // Literal
  Expr* expr = nullptr;  // Interp: the expression; If: condition; For: collection
  std::string key_var;   // For
  std::string value_var; // For
  Range range;
};

// Lists the parser collects a construct's children in before copying them
// into the arena. A construct takes the next free list of the stack and
// gives it back (cleared, capacity kept) when it is done, so that nested
// constructs each have their own list and collecting allocates only when a
// construct nests deeper or grows longer than any before it.
template <class T>
class ScratchLists {
 public:
  class Lease {
   public:
    explicit Lease(ScratchLists& owner) : owner_(owner), list_(owner.take()) {}
    ~Lease() {
      list_.clear();
      owner_.depth_--;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

   private:
    ScratchLists& owner_;
    std::vector<T>& list_;
  };

 private:
  std::vector<T>& take() {
    // A deque keeps the lists in place as it grows; leases hold references.
    if (depth_ == lists_.size()) lists_.emplace_back();
    return lists_[depth_++];
  }

  std::deque<std::vector<T>> lists_;
  size_t depth_ = 0;
};

// Everything a parse needs only while it runs, kept per thread between
// parses (see the entry points).
struct ParseScratch {
  LexResult lexed;
  ScratchLists<Expr*> exprs;
  ScratchLists<Attribute*> attrs;
  ScratchLists<Block*> blocks;
  ScratchLists<std::string_view> labels;
  ScratchLists<Range> ranges;
  ScratchLists<ObjectConsItem> items;
  ScratchLists<TemplatePart> templateParts;
};

// "file:line,col-col" or "file:line,col-line,col", as messages quote ranges.
std::string RangeString(const Range& r);
// A Go-style double-quoted rendering of s (as the %q verb writes it).
std::string GoQuote(std::string_view s);
// unicode.IsSpace: the White_Space characters.
bool IsSpaceRune(int32_t cp);
// Byte length of the first grapheme cluster of s (1 for an invalid byte).
size_t FirstClusterLen(std::string_view s);
// Trims White_Space characters from the left / right of s.
std::string_view TrimLeftSpace(std::string_view s);
std::string_view TrimRightSpace(std::string_view s);

}  // namespace cw::hcl::syntax::detail
