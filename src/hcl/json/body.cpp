// JSON bodies read against schemas: objects (or arrays of objects) whose properties are arguments and blocks.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/eval/context.h"
#include "hcl/json/expression.h"
#include "hcl/json/parser.h"
#include "hcl/syntax/message_text.h"

namespace cw::hcl::json {

namespace {

using syntax::QuoteForMessage;
using syntax::RangeForMessage;

// Properties named "//" are comments wherever a body is read.
constexpr std::string_view kCommentName = "//";

// Builds an error diagnostic whose optional second range gives context for the subject range.
Diagnostic error(std::string summary, std::string detail, const Range& subject,
                 std::optional<Range> context = std::nullopt) {
  return Diagnostic{Severity::Error, std::move(summary), std::move(detail), subject, context};
}

// Names kept out of a body by an earlier partial read, sorted for lookup.
class NameSet {
 public:
  NameSet() = default;
  // Sorting and dropping duplicates lets Has use a binary search. The set does not own the strings
  // behind its views, so they must outlive it.
  explicit NameSet(std::vector<std::string_view> names) : names_(std::move(names)) {
    std::sort(names_.begin(), names_.end());
    names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
  }
  bool Has(std::string_view name) const {
    return std::binary_search(names_.begin(), names_.end(), name);
  }
  const std::vector<std::string_view>& names() const { return names_; }

 private:
  std::vector<std::string_view> names_;
};

// A Body over one node of a shared tree: tree_ keeps the tree alive, value_ points into it, and
// hidden_ holds the names that an earlier partial read already consumed.
class JsonBody final : public Body {
 public:
  JsonBody(std::shared_ptr<const Tree> tree, const Node& value, NameSet hidden = {})
      : tree_(std::move(tree)), value_(&value), hidden_(std::move(hidden)) {}

  ContentResult Content(const BodySchema& schema) const override;
  PartialContentResult PartialContent(const BodySchema& schema) const override;
  AttributesResult JustAttributes() const override;
  Range MissingItemRange() const override;

 private:
  struct Partial {
    BodyContent content;
    std::vector<std::string_view> used;  // the hidden names, then every name read
    Diagnostics diags;
  };
  Partial partial(const BodySchema& schema) const;
  void unpackBlock(const Node& v, std::string_view type, const Range& typeRange,
                   std::span<const std::string> labelsLeft, std::vector<std::string_view>& labels,
                   std::vector<Range>& labelRanges, std::vector<Block>& blocks,
                   Diagnostics& diags) const;
  // Child block bodies share the tree and start with no hidden names.
  BodyPtr bodyOf(const Node& v) const { return std::make_shared<JsonBody>(tree_, v); }

  std::shared_ptr<const Tree> tree_;
  const Node* value_;
  NameSet hidden_;
};

// The properties of an object, or of every object of an array, in order:
// what a body (or a level of block labels) is made of. `labelName`, when
// set, words the diagnostics about labels instead of arguments.
std::vector<const ObjectAttr*> collectDeepAttrs(const Node& v, const std::string* labelName,
                                                Diagnostics& diags) {
  std::vector<const ObjectAttr*> out;
  // An object gives its own properties, and an array gives the properties of all its object
  // elements joined in order.
  if (const auto* obj = v.As<ObjectNode>()) {
    out.reserve(obj->attrs.size());
    for (const ObjectAttr& a : obj->attrs) out.push_back(&a);
  } else if (const auto* arr = v.As<ArrayNode>()) {
    for (const Node* e : arr->values) {
      if (const auto* obj = e->As<ObjectNode>()) {
        for (const ObjectAttr& a : obj->attrs) out.push_back(&a);
      } else if (labelName) {
        diags.Add(error("Incorrect JSON value type",
                        "A JSON object is required here, to specify " + *labelName +
                            " labels for this block.",
                        e->StartRange()));
      } else {
        diags.Add(error("Incorrect JSON value type",
                        "A JSON object is required here, to define arguments and child blocks.",
                        e->StartRange()));
      }
    }
  } else if (v.kind != Kind::Null) {
    if (labelName) {
      diags.Add(error("Incorrect JSON value type",
                      "Either a JSON object or JSON array of objects is required here, to specify " +
                          *labelName + " labels for this block.",
                      v.StartRange()));
    } else {
      diags.Add(error("Incorrect JSON value type",
                      "Either a JSON object or JSON array of objects is required here, to define "
                      "arguments and child blocks.",
                      v.StartRange()));
    }
  }
  return out;
}

Attribute makeAttribute(const ObjectAttr& a) {
  // The attribute's range runs from the start of its name to the end of its value, and the name
  // range is kept separately.
  return Attribute{a.Name(), MakeExpression(*a.value), RangeBetween(a.NameRange(), a.value->range),
                   a.NameRange()};
}

JsonBody::Partial JsonBody::partial(const BodySchema& schema) const {
  Partial p;
  p.content.missing_item_range = MissingItemRange();
  // Holding the tree in the content keeps its attributes' expressions and views valid after this
  // body is gone.
  p.content.keep_alive = tree_;
  // Seeding used with the hidden names means a body built from it keeps hiding them, and Content
  // does not call them extraneous.
  p.used = hidden_.names();
  const std::vector<const ObjectAttr*> attrs = collectDeepAttrs(*value_, nullptr, p.diags);
  std::unordered_map<std::string_view, size_t> attrIndex;  // name -> position in the content
  for (const ObjectAttr* a : attrs) {
    const std::string_view name = a->Name();
    // Hidden names are skipped entirely: they are neither read again nor counted as duplicates.
    if (hidden_.Has(name)) continue;
    // The argument schema is checked first, so a name listed as both an argument and a block type
    // is read as an argument.
    const auto attrS = std::find_if(schema.attributes.begin(), schema.attributes.end(),
                                    [&](const AttributeSchema& s) { return s.name == name; });
    if (attrS != schema.attributes.end()) {
      // attrIndex maps a name to its first definition. A second "a", for example in another object
      // of an array body, is reported against the first one's range, and only the first is kept.
      const auto [at, added] = attrIndex.emplace(name, p.content.attributes.size());
      if (!added) {
        const Attribute& existing = p.content.attributes.items[at->second];
        p.diags.Add(error("Duplicate argument",
                          "The argument " + QuoteForMessage(name) + " was already set at " +
                              RangeForMessage(existing.range) + ".",
                          a->NameRange(), a->NameRange()));
        continue;
      }
      p.content.attributes.items.push_back(makeAttribute(*a));
      p.used.push_back(name);
      continue;
    }
    // The last block entry of a type counts, as the schema's blocks form a map.
    const auto blockS = std::find_if(schema.blocks.rbegin(), schema.blocks.rend(),
                                     [&](const BlockHeaderSchema& s) { return s.type == name; });
    // Block names may repeat; each occurrence adds more blocks instead of raising a duplicate
    // error.
    if (blockS != schema.blocks.rend()) {
      std::vector<std::string_view> labels;
      std::vector<Range> labelRanges;
      // labels and labelRanges start empty, and unpackBlock uses them as a stack for the label
      // path.
      unpackBlock(*a->value, name, a->NameRange(), blockS->label_names, labels, labelRanges,
                  p.content.blocks, p.diags);
      p.used.push_back(name);
    }
  }
  // Only arguments found in this read satisfy a requirement; all missing-argument errors point at
  // the body's missing-item range.
  for (const AttributeSchema& s : schema.attributes) {
    if (!s.required || attrIndex.count(s.name)) continue;
    p.diags.Add(error("Missing required argument",
                      "The argument " + QuoteForMessage(s.name) +
                          " is required, but no definition was found.",
                      p.content.missing_item_range));
  }
  return p;
}

void JsonBody::unpackBlock(const Node& v, std::string_view type, const Range& typeRange,
                           std::span<const std::string> labelsLeft,
                           std::vector<std::string_view>& labels, std::vector<Range>& labelRanges,
                           std::vector<Block>& blocks, Diagnostics& diags) const {
  // Each recursion level consumes one label name, and every property name at that level becomes
  // that label. With label names ["name"] and the value {"a": {...}, "b": {...}}, the result is
  // two blocks labelled "a" and "b".
  if (!labelsLeft.empty()) {
    const std::string& labelName = labelsLeft.front();
    const std::vector<const ObjectAttr*> attrs = collectDeepAttrs(v, &labelName, diags);
    // An empty object, a null, or an array holding no properties at a label level all end here
    // with no block.
    if (attrs.empty()) {
      diags.Add(error("Missing block label",
                      "At least one object property is required, whose name represents the " +
                          std::string(type) + " block's " + labelName + ".",
                      v.StartRange()));
      return;
    }
    for (const ObjectAttr* a : attrs) {
      labels.push_back(a->Name());
      labelRanges.push_back(a->NameRange());
      unpackBlock(*a->value, type, typeRange, labelsLeft.subspan(1), labels, labelRanges, blocks,
                  diags);
      // Popping after each child restores the label prefix for the next sibling property.
      labels.pop_back();
      labelRanges.pop_back();
    }
    return;
  }
  auto block = [&](const Node& body, const Range& defRange) {
    // Each block records the label path and label ranges as they stand at this depth.
    blocks.push_back(Block{type, labels, bodyOf(body), defRange, typeRange, labelRanges});
  };
  // A null after all labels are consumed produces neither a block nor an error.
  if (v.kind == Kind::Null) return;  // no block at all
  if (const auto* obj = v.As<ObjectNode>()) {
    block(*obj, obj->open_range);
  } else if (const auto* arr = v.As<ArrayNode>()) {
    // One block per element; an element that is not an object reports
    // itself when its body is read.
    for (const Node* e : arr->values) block(*e, arr->open_range);
  } else {
    diags.Add(error("Incorrect JSON value type",
                    "Either a JSON object or a JSON array is required, representing the contents "
                    "of one or more " +
                        QuoteForMessage(type) + " blocks.",
                    v.StartRange()));
  }
}

ContentResult JsonBody::Content(const BodySchema& schema) const {
  Partial p = partial(schema);
  // The names used include the hidden ones and the block types read, so none of them counts as
  // extraneous below.
  const NameSet used(std::move(p.used));
  // Hints name the arguments not set yet, then every block type.
  std::vector<std::string_view> candidates;
  candidates.reserve(schema.attributes.size() + schema.blocks.size());
  // Arguments that are already set are not offered as suggestions, but block types always are,
  // since block types may repeat.
  for (const AttributeSchema& s : schema.attributes)
    if (!used.Has(s.name)) candidates.push_back(s.name);
  for (const BlockHeaderSchema& s : schema.blocks) candidates.push_back(s.type);
  // Every property that was not read, was not hidden, and is not a "//" comment is reported as
  // extraneous. NameSuggestion's empty result means there is no close candidate.
  for (const ObjectAttr* a : collectDeepAttrs(*value_, nullptr, p.diags)) {
    const std::string_view name = a->Name();
    if (name == kCommentName || used.Has(name)) continue;
    std::string detail = "No argument or block type is named " + QuoteForMessage(name) + ".";
    const std::string suggestion = NameSuggestion(name, candidates);
    if (!suggestion.empty()) detail += " Did you mean " + QuoteForMessage(suggestion) + "?";
    p.diags.Add(error("Extraneous JSON object property", std::move(detail), a->NameRange(),
                      a->NameRange()));
  }
  return ContentResult{std::move(p.content), std::move(p.diags)};
}

PartialContentResult JsonBody::PartialContent(const BodySchema& schema) const {
  Partial p = partial(schema);
  // The remaining body wraps the same node and hides everything read so far, so a later Content on
  // it reports only the properties that no schema claimed.
  BodyPtr remain = std::make_shared<JsonBody>(tree_, *value_, NameSet(std::move(p.used)));
  return PartialContentResult{std::move(p.content), std::move(remain), std::move(p.diags)};
}

AttributesResult JsonBody::JustAttributes() const {
  AttributesResult r;
  r.keep_alive = tree_;
  // Unlike partial, this requires a single object; an array of objects is rejected.
  const auto* obj = value_->As<ObjectNode>();
  if (!obj) {
    r.diags.Add(error("Incorrect JSON value type",
                      "A JSON object is required here, setting the arguments for this block.",
                      value_->StartRange()));
    return r;
  }
  std::unordered_map<std::string_view, size_t> attrIndex;  // name -> position in the result
  for (const ObjectAttr& a : obj->attrs) {
    const std::string_view name = a.Name();
    if (name == kCommentName || hidden_.Has(name)) continue;
    // As in partial, the first definition of a name is kept and later ones are reported against
    // it.
    const auto [at, added] = attrIndex.emplace(name, r.attributes.size());
    if (!added) {
      const Attribute& existing = r.attributes.items[at->second];
      r.diags.Add(error("Duplicate attribute definition",
                        "The argument " + QuoteForMessage(name) + " was already set at " +
                            RangeForMessage(existing.range) + ".",
                        a.NameRange()));
      continue;
    }
    r.attributes.items.push_back(makeAttribute(a));
  }
  return r;
}

Range JsonBody::MissingItemRange() const {
  // A missing item is located at an object's closing brace, an array's opening bracket, or the
  // start of any other value.
  if (const auto* obj = value_->As<ObjectNode>()) return obj->close_range;
  if (const auto* arr = value_->As<ArrayNode>()) return arr->open_range;
  return value_->StartRange();
}

}  // namespace

BodyPtr MakeBody(std::shared_ptr<const Tree> tree, const Node& value) {
  // The node must belong to the given tree. The new body hides no names.
  return std::make_shared<JsonBody>(std::move(tree), value);
}

}  // namespace cw::hcl::json
