// Bodies of either syntax read against schemas: content, partial content, attributes only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "hcl/diag/range.h"
#include "hcl/eval/expression.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl {

// ---- Schemas ----------------------------------------------------------------

struct AttributeSchema {
  std::string name;
  bool required = false;
};

// A block type a body may contain, with the names of its labels (the names
// only appear in "Missing ... label" diagnostics).
struct BlockHeaderSchema {
  std::string type;
  std::vector<std::string> label_names;
};

struct BodySchema {
  std::vector<AttributeSchema> attributes;
  std::vector<BlockHeaderSchema> blocks;
};

// ---- Content ----------------------------------------------------------------

// One attribute of a body. The expression (and the names, which are views
// into the parsed file) are valid as long as the body is.
struct Attribute {
  std::string_view name;
  Expression expr;
  Range range;       // from the name to the end of the value
  Range name_range;
};

class Body;
// Bodies are shared: a block's body lives as long as anything holds it, and
// it keeps its parsed file alive.
using BodyPtr = std::shared_ptr<const Body>;

struct Block {
  std::string_view type;
  std::vector<std::string_view> labels;  // unescaped
  BodyPtr body;
  Range def_range;  // from the type to the last label (the opening brace for JSON)
  Range type_range;
  std::vector<Range> label_ranges;
};

// Attributes in source order (the reference keeps a map by name; callers
// that need a name look it up with Find).
struct Attributes {
  std::vector<Attribute> items;

  const Attribute* Find(std::string_view name) const;
  bool empty() const { return items.empty(); }
  size_t size() const { return items.size(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
};

struct BodyContent {
  Attributes attributes;
  std::vector<Block> blocks;  // source order
  // Where a diagnostic about a missing item points (for a block's body,
  // the block's opening brace; for a file, its start).
  Range missing_item_range;
  // Keeps the parsed file behind the names and expressions alive.
  std::shared_ptr<const void> keep_alive;
};

struct ContentResult {
  BodyContent content;
  Diagnostics diags;
};

struct PartialContentResult {
  BodyContent content;
  // The rest of the body: everything the schema did not name, to be read
  // again with another schema. Never null.
  BodyPtr remain;
  Diagnostics diags;
};

struct AttributesResult {
  Attributes attributes;
  Diagnostics diags;
  std::shared_ptr<const void> keep_alive;
};

// The body of a file or block, in either syntax. Reading never fails: any
// problem is a diagnostic with the reference's summary, detail and ranges,
// and the content holds what could be read.
class Body {
 public:
  virtual ~Body() = default;

  // Every attribute and block must be named by the schema ("Unsupported
  // argument", "Unsupported block type", with "Did you mean" hints); missing
  // required attributes, missing or extraneous labels and duplicates are
  // reported too.
  virtual ContentResult Content(const BodySchema& schema) const = 0;
  // As Content, but items the schema does not name are left in `remain`
  // without diagnostics.
  virtual PartialContentResult PartialContent(const BodySchema& schema) const = 0;
  // Reads the body as attributes only; blocks are errors ("Unexpected ... block").
  virtual AttributesResult JustAttributes() const = 0;
  virtual Range MissingItemRange() const = 0;

  // The native-syntax body this reads, or nullptr for another syntax (the
  // remain of a partial read is still the whole native body).
  virtual const syntax::Body* AsNative() const { return nullptr; }
};

// The body of a parsed native-syntax file (keeps the file's tree alive).
BodyPtr NativeBody(const syntax::File& file);

}  // namespace cw::hcl
