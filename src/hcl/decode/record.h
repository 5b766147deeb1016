// Decoding bodies into C++ records by declarative field tables, as the reference's struct-tag decoder does.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/decode/record_convert.h"
#include "hcl/decode/record_table.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/eval/context.h"
#include "hcl/eval/expression.h"

namespace cw::hcl {

// A record's mapping onto a body is one table of fields, returned by a
// function `RecordFields` in the record's own namespace (found by
// argument-dependent lookup, so nested records are found too):
//
//   const hcl::Fields<Hook>& RecordFields(hcl::RecordTag<Hook>) {
//     static const auto kFields = hcl::Fields<Hook>(
//         hcl::Label("name", &Hook::name),
//         hcl::Attr("commands", &Hook::commands),          // std::vector<std::string>: required
//         hcl::Attr("working_dir", &Hook::working_dir),    // std::optional<std::string>: optional
//         hcl::BlockOf("action", &Hook::actions),          // std::vector<Action>: any number
//         hcl::Remain(&Hook::rest));                       // BodyPtr: everything else
//     return kFields;
//   }
//
// The kinds of fields:
//   Attr(name, &R::m)            an attribute. Required, unless m is a
//                                std::optional (absent when not written,
//                                which is not the same as empty).
//   Attr(name, &R::m, Optional)  an attribute that may be left out; m then
//                                keeps the value it had.
//   Attr(name, &R::m, Required)  says the default out loud (not allowed for
//                                std::optional members).
//     m is a typed field (see FieldCodec: text, bool, int64_t, double,
//     Number, lists and maps of these, a raw Value), or a raw Expression,
//     which is not evaluated. As in the reference, an Expression field is
//     optional unless marked Required; when not written it stays an invalid
//     handle (the reference hands out a null literal there), so prefer
//     std::optional<Expression>, which says "absent" in its type.
//   BlockOf(type, &R::m)         blocks of one type, decoded into nested
//                                records by their own tables. By m's type:
//                                T exactly one ("Missing <type> block");
//                                std::optional<T>, std::shared_ptr<T>,
//                                std::unique_ptr<T> at most one; std::vector
//                                of any of T, std::shared_ptr<T> or
//                                std::unique_ptr<T> any number, in source
//                                order. A single block written twice is
//                                "Duplicate <type> block" and neither copy
//                                is decoded.
//   Label(name, &R::m)           the next label of the block this record is
//                                decoded from (std::string); `name` appears in
//                                "Missing <name> for <type>" diagnostics.
//   Remain(&R::m)                the rest of the body (BodyPtr), everything the
//                                table does not name, to be read again later.
//                                With it the body is read partially; without
//                                it anything unnamed is an error.
//
// A name may be both an attribute and a block type (one accepts either
// form). Tables are built once (function statics) and immutable; the schema
// is derived when the table is built. Records must not contain themselves
// through blocks (their tables would be built recursively).
template <class R>
struct RecordTag {};

struct RequiredTag {};
struct OptionalTag {};
inline constexpr RequiredTag Required{};
inline constexpr OptionalTag Optional{};

// One row of the table of record R.
template <class R>
struct Field {
  internal::FieldEntry entry;
};

template <class R>
class Fields {
 public:
  template <class... F>
  explicit Fields(Field<R> first, F... rest) : table_(collect(std::move(first), std::move(rest)...)) {}
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;

  // The schema bodies are read against (attributes and blocks in name order).
  const BodySchema& Schema() const { return table_.Schema(); }
  const internal::RecordTable& table() const { return table_; }

  // Reads `body` against the schema (Content, or PartialContent with a
  // remain field) and fills `out`: the rest of the body, then every
  // attribute written (evaluated in `ctx`, converted to its field's type),
  // then the block fields. Diagnostics of all levels, in that order; a field
  // whose item is missing or fails to decode keeps the value it had, so a
  // partly decoded record is still usable. Remain bodies keep their file
  // alive; Expression fields are views and are valid only while `body` (or
  // anything else holding its file) is alive.
  Diagnostics Decode(const Body& body, const EvalContext* ctx, R& out) const {
    Diagnostics diags;
    table_.DecodeBody(body, ctx, &out, diags);
    return diags;
  }

 private:
  template <class... F>
  static std::vector<internal::FieldEntry> collect(Field<R> first, F... rest) {
    static_assert((std::is_same_v<F, Field<R>> && ...), "every field must belong to the record");
    std::vector<internal::FieldEntry> out;
    out.reserve(1 + sizeof...(rest));
    out.push_back(std::move(first.entry));
    (out.push_back(std::move(rest.entry)), ...);
    return out;
  }

  internal::RecordTable table_;
};

// Decodes `body` into `out` by the table RecordFields(RecordTag<R>) gives.
template <class R>
Diagnostics DecodeBody(const Body& body, const EvalContext* ctx, R& out) {
  return RecordFields(RecordTag<R>{}).Decode(body, ctx, out);
}

// Decodes a whole body into one value:
//  - an object type: its attributes are the body's attributes (required
//    unless the type marks them optional; a missing optional one is null),
//    each converted to its attribute type; blocks are not allowed;
//  - the dynamic type: every attribute (JustAttributes) as an object, each
//    value as it evaluates.
// Conversion failures are "Unsuitable value type" and leave an unknown of the
// wanted type in their place. Any other type is a programming error (an
// unknown value of that type, no diagnostic).
EvalResult DecodeBodyToValue(const Body& body, const EvalContext* ctx, const Type& type);

// ---- Field factories ------------------------------------------------------

namespace internal {

template <class T>
struct IsExpressionField : std::is_same<T, Expression> {};
template <>
struct IsExpressionField<std::optional<Expression>> : std::true_type {};

template <class R, class M>
FieldEntry attrEntry(std::string name, M R::*member, bool required) {
  FieldEntry e;
  e.kind = FieldKind::Attribute;
  e.name = std::move(name);
  e.required = required;
  if constexpr (IsExpressionField<M>::value) {
    e.decode_attribute = [member](void* rec, const Attribute& attr, const EvalContext*,
                                  Diagnostics&) { static_cast<R*>(rec)->*member = attr.expr; };
  } else {
    e.decode_attribute = [member](void* rec, const Attribute& attr, const EvalContext* ctx,
                                  Diagnostics& diags) {
      DecodeExpression(attr.expr, ctx, static_cast<R*>(rec)->*member, diags);
    };
  }
  return e;
}

// How one block's record is held in a field: directly, optional, or by pointer.
template <class M>
struct BlockHolder {
  using Record = M;
  static constexpr BlockCount kCount = BlockCount::ExactlyOne;
  static void* Make(M& m) { return &m; }
};
template <class T>
struct BlockHolder<std::optional<T>> {
  using Record = T;
  static constexpr BlockCount kCount = BlockCount::AtMostOne;
  static void* Make(std::optional<T>& m) { return &m.emplace(); }
};
template <class T>
struct BlockHolder<std::shared_ptr<T>> {
  using Record = std::remove_const_t<T>;
  static constexpr BlockCount kCount = BlockCount::AtMostOne;
  static void* Make(std::shared_ptr<T>& m) {
    auto p = std::make_shared<Record>();
    Record* raw = p.get();
    m = std::move(p);
    return raw;
  }
};
template <class T>
struct BlockHolder<std::unique_ptr<T>> {
  using Record = T;
  static constexpr BlockCount kCount = BlockCount::AtMostOne;
  static void* Make(std::unique_ptr<T>& m) {
    m = std::make_unique<T>();
    return m.get();
  }
};

template <class M>
struct BlockSlot : BlockHolder<M> {
  static void Clear(M&) {}
  static void* Add(M& m) { return BlockHolder<M>::Make(m); }
};
template <class H>
struct BlockSlot<std::vector<H>> {
  using Record = typename BlockHolder<H>::Record;
  static constexpr BlockCount kCount = BlockCount::Any;
  static void Clear(std::vector<H>& m) { m.clear(); }
  static void* Add(std::vector<H>& m) { return BlockHolder<H>::Make(m.emplace_back()); }
};

}  // namespace internal

template <class R, class M>
Field<R> Attr(std::string name, M R::*member) {
  const bool required = !internal::IsOptional<M>::value && !std::is_same_v<M, Expression>;
  return {internal::attrEntry(std::move(name), member, required)};
}

template <class R, class M>
Field<R> Attr(std::string name, M R::*member, RequiredTag) {
  static_assert(!internal::IsOptional<M>::value, "an optional field cannot be required");
  return {internal::attrEntry(std::move(name), member, true)};
}

template <class R, class M>
Field<R> Attr(std::string name, M R::*member, OptionalTag) {
  return {internal::attrEntry(std::move(name), member, false)};
}

template <class R, class M>
Field<R> BlockOf(std::string type, M R::*member) {
  using Slot = internal::BlockSlot<M>;
  using Nested = typename Slot::Record;
  internal::FieldEntry e;
  e.kind = internal::FieldKind::Block;
  e.name = std::move(type);
  e.count = Slot::kCount;
  e.nested = &RecordFields(RecordTag<Nested>{}).table();
  e.clear_blocks = [member](void* rec) { Slot::Clear(static_cast<R*>(rec)->*member); };
  e.add_block = [member](void* rec) { return Slot::Add(static_cast<R*>(rec)->*member); };
  return {std::move(e)};
}

template <class R>
Field<R> Label(std::string name, std::string R::*member) {
  internal::FieldEntry e;
  e.kind = internal::FieldKind::Label;
  e.name = std::move(name);
  e.set_label = [member](void* rec, std::string_view label) {
    static_cast<R*>(rec)->*member = std::string(label);
  };
  return {std::move(e)};
}

template <class R>
Field<R> Remain(BodyPtr R::*member) {
  internal::FieldEntry e;
  e.kind = internal::FieldKind::Remain;
  e.set_remain = [member](void* rec, BodyPtr remain) {
    static_cast<R*>(rec)->*member = std::move(remain);
  };
  return {std::move(e)};
}

}  // namespace cw::hcl
