// The native syntax's body read against schemas: the tree is only viewed, and
// a partial read's rest is the same tree with the consumed items hidden.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/decode/native_body_messages.h"
#include "hcl/eval/context.h"

namespace cw::hcl {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// A set of item positions (attributes or blocks of one body, in source
// order); empty until the first item is added.
class ItemSet {
 public:
  bool Has(size_t i) const {
    return i / 64 < words_.size() && ((words_[i / 64] >> (i % 64)) & 1) != 0;
  }
  // `count` is the number of items of the body, to size the set once.
  void Add(size_t i, size_t count) {
    if (words_.empty()) words_.resize((count + 63) / 64);
    words_[i / 64] |= uint64_t{1} << (i % 64);
  }

 private:
  std::vector<uint64_t> words_;
};

size_t attributeIndex(std::span<syntax::Attribute* const> attrs, std::string_view name) {
  for (size_t i = 0; i < attrs.size(); ++i)
    if (attrs[i]->name == name) return i;
  return kNone;
}

// The schema entry for a block type. Later entries of the same type win,
// as in the reference, which keeps the wanted block types in a map.
const BlockHeaderSchema* wantedBlock(const BodySchema& schema, std::string_view type) {
  for (auto it = schema.blocks.rbegin(); it != schema.blocks.rend(); ++it)
    if (it->type == type) return &*it;
  return nullptr;
}

bool schemaHasAttribute(const BodySchema& schema, std::string_view name) {
  for (const AttributeSchema& a : schema.attributes)
    if (a.name == name) return true;
  return false;
}

class NativeBodyImpl final : public Body {
 public:
  NativeBodyImpl(std::shared_ptr<const syntax::NodeArena> arena, const syntax::Body* body,
                 ItemSet hidden_attrs = {}, ItemSet hidden_blocks = {})
      : arena_(std::move(arena)),
        body_(body),
        hidden_attrs_(std::move(hidden_attrs)),
        hidden_blocks_(std::move(hidden_blocks)) {}

  ContentResult Content(const BodySchema& schema) const override {
    Read r = read(schema);
    reportUnsupported(schema, r);
    return {std::move(r.content), std::move(r.diags)};
  }

  PartialContentResult PartialContent(const BodySchema& schema) const override {
    Read r = read(schema);
    auto remain = std::make_shared<NativeBodyImpl>(arena_, body_, std::move(r.attrs),
                                                   std::move(r.blocks));
    return {std::move(r.content), std::move(remain), std::move(r.diags)};
  }

  AttributesResult JustAttributes() const override {
    AttributesResult out;
    out.keep_alive = arena_;
    // Blocks hidden by an earlier partial read still count here, as in the reference.
    const auto blocks = body_->blocks->items;
    if (!blocks.empty())
      out.diags.Add(native_body::UnexpectedBlock(blocks[0]->type, blocks[0]->type_range));
    const auto attrs = body_->attributes->items;
    out.attributes.items.reserve(attrs.size());
    for (size_t i = 0; i < attrs.size(); ++i)
      if (!hidden_attrs_.Has(i)) out.attributes.items.push_back(toAttribute(*attrs[i]));
    return out;
  }

  Range MissingItemRange() const override {
    return Range{body_->range.filename, body_->range.start, body_->range.start};
  }

  const syntax::Body* AsNative() const override { return body_; }

 private:
  // What one read consumed: the content, and the items hidden afterwards
  // (those hidden before plus the ones this schema named).
  struct Read {
    BodyContent content;
    ItemSet attrs;
    ItemSet blocks;
    Diagnostics diags;
  };

  static Attribute toAttribute(const syntax::Attribute& a) {
    return Attribute{a.name, Expression::Native(*a.expr), a.range, a.name_range};
  }

  Block toBlock(const syntax::Block& b) const {
    Block out;
    out.type = b.type;
    out.labels.assign(b.labels.begin(), b.labels.end());
    out.body = std::make_shared<NativeBodyImpl>(arena_, b.body);
    out.def_range = b.DefRange();
    out.type_range = b.type_range;
    out.label_ranges.assign(b.label_ranges.begin(), b.label_ranges.end());
    return out;
  }

  Read read(const BodySchema& schema) const {
    Read r{{}, hidden_attrs_, hidden_blocks_, {}};
    r.content.missing_item_range = MissingItemRange();
    r.content.keep_alive = arena_;

    const auto attrs = body_->attributes->items;
    bool anyTaken = false;
    for (const AttributeSchema& s : schema.attributes) {
      size_t i = attributeIndex(attrs, s.name);
      // A second schema entry of the same name finds it taken, and so does
      // a read of the rest after a partial read took it.
      if (i == kNone || r.attrs.Has(i)) {
        if (s.required)
          r.diags.Add(native_body::MissingRequiredArgument(s.name, r.content.missing_item_range));
        continue;
      }
      r.attrs.Add(i, attrs.size());
      anyTaken = true;
    }
    if (anyTaken) {
      // Source order: the items taken now are those hidden after but not before.
      for (size_t i = 0; i < attrs.size(); ++i)
        if (r.attrs.Has(i) && !hidden_attrs_.Has(i))
          r.content.attributes.items.push_back(toAttribute(*attrs[i]));
    }

    const auto blocks = body_->blocks->items;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (hidden_blocks_.Has(i)) continue;
      const syntax::Block& b = *blocks[i];
      const BlockHeaderSchema* s = wantedBlock(schema, b.type);
      if (s == nullptr) continue;
      // Every block of a named type is hidden afterwards, also one whose
      // labels are wrong.
      r.blocks.Add(i, blocks.size());
      Diagnostic labels;
      native_body::BlockHeader header{b.type, b.label_ranges, b.type_range, b.open_brace_range};
      if (native_body::LabelCountDiagnostic(header, s->label_names, labels)) {
        r.diags.Add(std::move(labels));
        continue;
      }
      r.content.blocks.push_back(toBlock(b));
    }
    return r;
  }

  // Content's extra step: whatever the read left unhidden is not allowed.
  void reportUnsupported(const BodySchema& schema, Read& r) const {
    const auto attrs = body_->attributes->items;
    std::vector<std::string_view> unsetNames;
    bool unsetKnown = false;
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (r.attrs.Has(i)) continue;
      if (!unsetKnown) {
        // Hints only name the schema's attributes this read did not set.
        for (const AttributeSchema& s : schema.attributes)
          if (r.content.attributes.Find(s.name) == nullptr) unsetNames.push_back(s.name);
        unsetKnown = true;
      }
      const syntax::Attribute& a = *attrs[i];
      std::string suggestion = NameSuggestion(a.name, unsetNames);
      bool isBlockType = suggestion.empty() && wantedBlock(schema, a.name) != nullptr;
      r.diags.Add(native_body::UnsupportedArgument(a.name, suggestion, isBlockType, a.name_range));
    }

    const auto blocks = body_->blocks->items;
    std::vector<std::string_view> blockTypes;
    bool typesKnown = false;
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (r.blocks.Has(i)) continue;
      if (!typesKnown) {
        for (const BlockHeaderSchema& s : schema.blocks) blockTypes.push_back(s.type);
        typesKnown = true;
      }
      const syntax::Block& b = *blocks[i];
      std::string suggestion = NameSuggestion(b.type, blockTypes);
      bool isAttribute = suggestion.empty() && schemaHasAttribute(schema, b.type);
      r.diags.Add(native_body::UnsupportedBlockType(b.type, suggestion, isAttribute, b.type_range));
    }
  }

  std::shared_ptr<const syntax::NodeArena> arena_;
  const syntax::Body* body_;
  ItemSet hidden_attrs_;
  ItemSet hidden_blocks_;
};

}  // namespace

BodyPtr NativeBody(const syntax::File& file) {
  return std::make_shared<NativeBodyImpl>(file.arena, file.body);
}

}  // namespace cw::hcl
