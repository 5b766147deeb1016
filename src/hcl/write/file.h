// Editable files: a token-preserving tree of bodies, attributes and blocks that writes back its bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/syntax/token.h"
#include "hcl/value/result.h"
#include "hcl/value/value.h"

namespace cw::hcl::write {

// A token owned by an editable file: its kind, its text and the number of
// blanks written before it.
struct WToken {
  TokenType type = TokenType::Nil;
  std::string bytes;
  int spaces = 0;
};
using WTokens = std::vector<WToken>;

// The tokens of a value in the standard layout: strings quoted and escaped
// (also `${` and `%{`), numbers in plain decimal, bools, null, lists, sets and
// tuples on one line in brackets, maps and objects as brace blocks with one
// `key = value` line per element (keys in order, quoted when they are not
// identifiers), nested alike. Marks are ignored. Fails for a value that is not
// wholly known: an unknown has no text.
Result<WTokens, std::string> TokensForValue(const Value& v);

// Writes tokens as text: each token's blanks, then its bytes.
std::string WriteTokens(const WTokens& tokens);

class Block;

// An attribute `name = expression`, with the comment and line break that end
// its line.
class Attribute {
 public:
  const std::string& Name() const { return name_; }
  // The expression's tokens, as written.
  const WTokens& Expression() const { return expr_; }

 private:
  friend class Body;
  friend struct Parser;
  std::string name_;
  WTokens before_expr_;  // the name and `=`
  WTokens expr_;
  WTokens after_expr_;  // a trailing comment and the line break
};

// A sequence of attributes and blocks, with the comments and blank lines
// between them kept as they are.
class Body {
 public:
  Body();
  Body(Body&&) noexcept;
  Body& operator=(Body&&) noexcept;
  ~Body();

  // The attribute with this name, or nullptr.
  const Attribute* GetAttribute(std::string_view name) const;
  // Sets the attribute to the value's tokens: its expression is replaced when
  // it exists, else a new attribute line is added at the end of the body.
  // Fails, changing nothing, for values that have no text (unknowns).
  Result<bool, std::string> SetAttributeValue(std::string_view name, const Value& v);

  // The blocks directly in this body, in order.
  std::vector<Block*> Blocks();
  std::vector<const Block*> Blocks() const;
  // The first block of this type with exactly these labels, or nullptr.
  Block* FirstMatchingBlock(std::string_view type, const std::vector<std::string>& labels);
  // Adds `type "label"... {` and `}` lines at the end of the body.
  Block& AppendNewBlock(std::string_view type, const std::vector<std::string>& labels);
  // Adds an empty line at the end of the body.
  void AppendNewline();

  // Appends this body's text.
  void WriteTo(std::string& out) const;

 private:
  friend struct Parser;
  friend class Block;
  struct Item;
  void appendItem(Item item);
  std::vector<Item> items_;
  int depth_ = 0;  // nesting level, for the indentation of added lines
};

// A block `type "label"... { body }`.
class Block {
 public:
  const std::string& Type() const { return type_; }
  // The labels' values (quoted labels unescaped, bare labels as written).
  std::vector<std::string> Labels() const;
  // Replaces every label by the given ones, each written as a quoted string.
  void SetLabels(const std::vector<std::string>& labels);
  Body& GetBody() { return body_; }
  const Body& GetBody() const { return body_; }

  void WriteTo(std::string& out) const;

 private:
  friend class Body;
  friend struct Parser;
  std::string type_;
  WTokens type_tok_;              // the type name
  std::vector<WTokens> labels_;   // one token run per label
  WTokens open_;                  // `{` and the line break after it
  Body body_;
  WTokens close_;                 // `}` and the line break after it
};

// A whole file: its root body and whatever stands after the last item.
class File {
 public:
  Body& GetBody() { return body_; }
  const Body& GetBody() const { return body_; }
  // The file's text: the source as parsed (blanks between tokens written as
  // spaces) with every edit applied.
  std::string Bytes() const;

 private:
  friend struct Parser;
  friend File NewEmptyFile();
  friend struct ParseResult ParseConfig(std::string_view src, FileName filename);
  Body body_;
  WTokens tail_;  // tokens left over at the end (an unmatched `}` ...)
};

// A file with nothing in it.
File NewEmptyFile();

struct ParseResult {
  File file;
  Diagnostics diags;
};

// Parses native-syntax source into an editable file. Never fails: broken
// input gives a file whose Bytes() still reproduce the source (blanks between
// tokens written as spaces), plus the diagnostics the syntax parser reports
// for the same text.
ParseResult ParseConfig(std::string_view src, FileName filename);

}  // namespace cw::hcl::write
