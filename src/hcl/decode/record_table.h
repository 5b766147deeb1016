// The untyped core of a record's field table: its schema and the decoding loop, shared by every record type.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/eval/context.h"

namespace cw::hcl::internal {

enum class FieldKind : uint8_t { Attribute, Block, Label, Remain };

// How many blocks of one type a block field takes.
enum class BlockCount : uint8_t {
  ExactlyOne,  // "Missing X block" when absent, "Duplicate X block" when repeated
  AtMostOne,   // "Duplicate X block" when repeated
  Any,         // every block, in source order
};

class RecordTable;

// One row of a field table, with the record erased to void*. The typed
// factories of record.h fill the functions for the row's own kind only.
struct FieldEntry {
  FieldKind kind = FieldKind::Attribute;
  // The attribute name, the block type or the label name.
  std::string name;
  bool required = false;                   // attributes
  BlockCount count = BlockCount::AtMostOne;  // blocks
  const RecordTable* nested = nullptr;     // blocks: the table of the block's record

  std::function<void(void* rec, const Attribute& attr, const EvalContext* ctx, Diagnostics& diags)>
      decode_attribute;
  // Blocks: empties a list field before its blocks are added.
  std::function<void(void* rec)> clear_blocks;
  // Blocks: makes room for one more block's record and returns it.
  std::function<void*(void* rec)> add_block;
  std::function<void(void* rec, std::string_view label)> set_label;
  std::function<void(void* rec, BodyPtr remain)> set_remain;
};

// A record's field table without its C++ type. Immutable once built; shared
// by every decode of that record type (tables live in function statics).
class RecordTable {
 public:
  // Asserts (in debug builds) that names are unique per kind and that there is
  // at most one remain field.
  explicit RecordTable(std::vector<FieldEntry> entries);
  // The lists below point into entries_.
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  // The schema the reference derives from the same fields: attributes sorted
  // by name, required unless optional; blocks sorted by type, with the label
  // names of their record.
  const BodySchema& Schema() const { return schema_; }
  // With a remain field the body is read partially.
  bool HasRemain() const { return remain_ != nullptr; }
  const std::vector<std::string>& LabelNames() const { return label_names_; }

  // Reads `body` against the schema and fills `rec`: the remain body first,
  // then attributes (in source order), then block fields (in table order).
  void DecodeBody(const Body& body, const EvalContext* ctx, void* rec, Diagnostics& diags) const;
  // DecodeBody of the block's body, then its labels.
  void DecodeBlock(const Block& block, const EvalContext* ctx, void* rec, Diagnostics& diags) const;

 private:
  void decodeBlocks(const FieldEntry& field, const BodyContent& content, const Body& body,
                    const EvalContext* ctx, void* rec, Diagnostics& diags) const;

  std::vector<FieldEntry> entries_;
  std::vector<const FieldEntry*> attributes_;
  std::vector<const FieldEntry*> blocks_;
  std::vector<const FieldEntry*> labels_;
  const FieldEntry* remain_ = nullptr;
  std::vector<std::string> label_names_;
  BodySchema schema_;
};

}  // namespace cw::hcl::internal
