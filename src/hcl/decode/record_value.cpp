// Decoding a whole body into one object value, typed by an object type or as written.
#include <cassert>

#include "hcl/decode/record.h"

namespace cw::hcl {

namespace {

// Each attribute of the object type becomes a schema attribute, required unless the type marks it
// optional, so Content checks the body against exactly the type's attributes. The result then has
// one entry per type attribute, in the type's order.
EvalResult objectFromSchema(const Body& body, const EvalContext* ctx, const Type& type) {
  EvalResult out;
  BodySchema schema;
  for (const ObjectAttribute& a : type.Attributes()) schema.attributes.push_back({a.name, !a.optional});
  ContentResult content = body.Content(schema);
  out.diags.Append(std::move(content.diags));

  std::vector<ValueEntry> attrs;
  attrs.reserve(type.Attributes().size());
  for (const ObjectAttribute& a : type.Attributes()) {
    const Attribute* written = content.content.attributes.Find(a.name);
    // A written attribute is evaluated and converted to its declared type, and any conversion
    // problems go into out.diags while the returned value is still used. An attribute left out
    // gets a null of its type, with the optional markers stripped from the type at every depth.
    Value v = written ? internal::EvalAndConvert(written->expr, ctx, a.type, out.diags).value
                      : Value::Null(a.type.WithoutOptionalAttributesDeep());
    attrs.emplace_back(a.name, std::move(v));
  }
  // An object type with no attributes yields EmptyObjectVal rather than ObjectVal over an empty
  // list.
  out.value = attrs.empty() ? Value::EmptyObjectVal() : Value::ObjectVal(std::move(attrs));
  return out;
}

// Every attribute of the body as an object, each value as it evaluates.
EvalResult attributesAsObject(const Body& body, const EvalContext* ctx) {
  EvalResult out;
  // The object's entries follow the order in which JustAttributes returns the attributes. Each
  // value is converted only to the dynamic type, so it keeps the type it evaluates to.
  AttributesResult attrs = body.JustAttributes();
  out.diags.Append(std::move(attrs.diags));
  std::vector<ValueEntry> entries;
  entries.reserve(attrs.attributes.size());
  for (const Attribute& a : attrs.attributes) {
    entries.emplace_back(std::string(a.name),
                         internal::EvalAndConvert(a.expr, ctx, Type::Dynamic(), out.diags).value);
  }
  out.value = entries.empty() ? Value::EmptyObjectVal() : Value::ObjectVal(std::move(entries));
  return out;
}

}  // namespace

// Only object and dynamic types are handled. Any other kind fails the assertion in debug builds.
EvalResult DecodeBodyToValue(const Body& body, const EvalContext* ctx, const Type& type) {
  switch (type.kind()) {
    case TypeKind::Object: return objectFromSchema(body, ctx, type);
    case TypeKind::Dynamic: return attributesAsObject(body, ctx);
    default: break;
  }
  assert(false && "a body decodes into an object or the dynamic type");
  // Without assertions, this path returns an unknown value of the requested type and no
  // diagnostics.
  return {Value::Unknown(type), {}};
}

}  // namespace cw::hcl
