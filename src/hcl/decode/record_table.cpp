// Decoding a body by a record's field table: the derived schema, then attributes, blocks, labels and the rest.
#include "hcl/decode/record_table.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace cw::hcl::internal {

namespace {

// "file:line,col-col" or "file:line,col-line,col", as messages quote a place.
std::string rangeText(const Range& r) {
  char buf[96];
  if (r.start.line == r.end.line) {
    std::snprintf(buf, sizeof buf, ":%d,%d-%d", r.start.line, r.start.column, r.end.column);
  } else {
    std::snprintf(buf, sizeof buf, ":%d,%d-%d,%d", r.start.line, r.start.column, r.end.line,
                  r.end.column);
  }
  return r.Filename() + buf;
}

Diagnostic duplicateBlock(std::string_view type, const Block& first, const Block& second) {
  Diagnostic d;
  d.summary = "Duplicate " + std::string(type) + " block";
  d.detail = "Only one " + std::string(type) + " block is allowed. Another was defined at " +
             rangeText(first.def_range) + ".";
  d.subject = second.def_range;
  return d;
}

Diagnostic missingBlock(std::string_view type, const Range& missingItem) {
  Diagnostic d;
  d.summary = "Missing " + std::string(type) + " block";
  d.detail = "A " + std::string(type) + " block is required.";
  d.subject = missingItem;
  return d;
}

template <class Less>
void sortEntries(std::vector<const FieldEntry*>& v, Less less) {
  std::stable_sort(v.begin(), v.end(), less);
}

}  // namespace

RecordTable::RecordTable(std::vector<FieldEntry> entries) : entries_(std::move(entries)) {
  for (const FieldEntry& e : entries_) {
    switch (e.kind) {
      case FieldKind::Attribute: attributes_.push_back(&e); break;
      case FieldKind::Block: blocks_.push_back(&e); break;
      case FieldKind::Label:
        labels_.push_back(&e);
        label_names_.push_back(e.name);
        break;
      case FieldKind::Remain:
        assert(remain_ == nullptr && "a record has at most one remain field");
        remain_ = &e;
        break;
    }
  }
  // The schema lists names in byte order, as the reference builds it; the
  // order decides which of several close names a "Did you mean" hint offers
  // and the order of "Missing required argument" diagnostics.
  std::vector<const FieldEntry*> attrs = attributes_;
  sortEntries(attrs, [](const FieldEntry* a, const FieldEntry* b) { return a->name < b->name; });
  for (size_t i = 0; i < attrs.size(); ++i) {
    assert((i == 0 || attrs[i - 1]->name != attrs[i]->name) && "attribute named twice");
    schema_.attributes.push_back({attrs[i]->name, attrs[i]->required});
  }
  std::vector<const FieldEntry*> blocks = blocks_;
  sortEntries(blocks, [](const FieldEntry* a, const FieldEntry* b) { return a->name < b->name; });
  for (size_t i = 0; i < blocks.size(); ++i) {
    assert((i == 0 || blocks[i - 1]->name != blocks[i]->name) && "block type named twice");
    assert(blocks[i]->nested != nullptr);
    schema_.blocks.push_back({blocks[i]->name, blocks[i]->nested->LabelNames()});
  }
}

void RecordTable::DecodeBody(const Body& body, const EvalContext* ctx, void* rec,
                             Diagnostics& diags) const {
  BodyContent content;
  if (remain_ != nullptr) {
    PartialContentResult r = body.PartialContent(schema_);
    diags.Append(std::move(r.diags));
    content = std::move(r.content);
    remain_->set_remain(rec, std::move(r.remain));
  } else {
    ContentResult r = body.Content(schema_);
    diags.Append(std::move(r.diags));
    content = std::move(r.content);
  }

  // The content holds only attributes the schema names, so each one has a field.
  for (const Attribute& attr : content.attributes) {
    for (const FieldEntry* field : attributes_) {
      if (field->name == attr.name) {
        field->decode_attribute(rec, attr, ctx, diags);
        break;
      }
    }
  }
  for (const FieldEntry* field : blocks_) decodeBlocks(*field, content, body, ctx, rec, diags);
}

void RecordTable::decodeBlocks(const FieldEntry& field, const BodyContent& content,
                               const Body& body, const EvalContext* ctx, void* rec,
                               Diagnostics& diags) const {
  const Block* first = nullptr;
  const Block* second = nullptr;
  for (const Block& b : content.blocks) {
    if (b.type != field.name) continue;
    if (first == nullptr) {
      first = &b;
    } else {
      second = &b;
      break;
    }
  }

  if (first == nullptr) {
    if (field.count == BlockCount::ExactlyOne)
      diags.Add(missingBlock(field.name, body.MissingItemRange()));
    return;
  }
  if (field.count != BlockCount::Any) {
    // A repeated single block is reported and neither copy is decoded.
    if (second != nullptr) {
      diags.Add(duplicateBlock(field.name, *first, *second));
      return;
    }
    field.nested->DecodeBlock(*first, ctx, field.add_block(rec), diags);
    return;
  }
  field.clear_blocks(rec);
  for (const Block& b : content.blocks) {
    if (b.type == field.name) field.nested->DecodeBlock(b, ctx, field.add_block(rec), diags);
  }
}

void RecordTable::DecodeBlock(const Block& block, const EvalContext* ctx, void* rec,
                              Diagnostics& diags) const {
  if (block.body) DecodeBody(*block.body, ctx, rec, diags);
  // Body reading dropped blocks whose label count differs from the schema's.
  const size_t n = std::min(block.labels.size(), labels_.size());
  for (size_t i = 0; i < n; ++i) labels_[i]->set_label(rec, block.labels[i]);
}

}  // namespace cw::hcl::internal
