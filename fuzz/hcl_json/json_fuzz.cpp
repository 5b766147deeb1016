// Fuzz target: parsing arbitrary bytes as JSON syntax and reading the body must never crash or hang, and every range must lie in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/json/expression.h"
#include "hcl/json/parser.h"

namespace {

using namespace cw::hcl;

void check(bool ok) {
  if (!ok) std::abort();
}

size_t gSize = 0;

// Ranges of the parse and of reading bodies point into the input (a
// string's error may sit one past its end). Templates count in their
// unescaped text, which is at most three times as long (a stray byte
// becomes a three-byte replacement character), so their ranges may run on.
void checkRange(const Range& r, size_t limit = gSize + 1) {
  if (r.filename.empty() && r.start.byte == 0 && r.end.byte == 0) return;  // unset
  check(r.start.byte >= 0 && r.end.byte >= r.start.byte && static_cast<size_t>(r.end.byte) <= limit);
}

void checkDiags(const Diagnostics& diags, size_t limit = gSize + 1) {
  for (const Diagnostic& d : diags) {
    check(!d.summary.empty());
    if (d.subject) checkRange(*d.subject, limit);
    if (d.context) checkRange(*d.context, limit);
  }
}

void checkExpressionDiags(const Diagnostics& diags) { checkDiags(diags, 3 * gSize + 2); }

// A schema naming some of the body's own properties as attributes and the
// others as blocks with zero to two labels, so that reading finds things.
BodySchema schemaFor(const Body& body, uint8_t salt) {
  BodySchema schema;
  AttributesResult attrs = body.JustAttributes();
  size_t i = salt;
  for (const Attribute& a : attrs.attributes) {
    const std::string name(a.name);
    switch (i++ % 4) {
      case 0: schema.attributes.push_back({name, (i & 4) != 0}); break;
      case 1: schema.blocks.push_back({name, {}}); break;
      case 2: schema.blocks.push_back({name, {"name"}}); break;
      default: schema.blocks.push_back({name, {"kind", "name"}}); break;
    }
  }
  schema.attributes.push_back({"required_missing", true});
  return schema;
}

void useExpression(const Expression& e, const EvalContext& ctx) {
  checkRange(e.GetRange());
  checkRange(e.StartRange());
  checkExpressionDiags(e.Value(nullptr).diags);
  checkExpressionDiags(e.Value(&ctx).diags);
  for (const Traversal& t : e.Variables()) check(!t.empty());
  Diagnostics diags;
  (void)e.AbsTraversal(diags);
  (void)e.Keyword();
  (void)e.List(diags);
  (void)e.Map(diags);
  if (auto call = e.Call(diags)) {
    for (const Expression& arg : call->args) checkRange(arg.GetRange(), 3 * gSize + 2);
  }
  checkExpressionDiags(diags);
}

void readBody(const Body& body, const EvalContext& ctx, uint8_t salt, int depth) {
  checkRange(body.MissingItemRange());
  const BodySchema schema = schemaFor(body, salt);
  ContentResult content = body.Content(schema);
  checkDiags(content.diags);
  PartialContentResult partial = body.PartialContent(schema);
  checkDiags(partial.diags);
  checkDiags(partial.remain->Content(BodySchema{}).diags);
  checkDiags(partial.remain->JustAttributes().diags);
  for (const Attribute& a : content.content.attributes) {
    checkRange(a.range);
    useExpression(a.expr, ctx);
  }
  for (const Block& b : content.content.blocks) {
    check(b.labels.size() == b.label_ranges.size());
    checkRange(b.def_range);
    if (depth < 4) readBody(*b.body, ctx, static_cast<uint8_t>(salt + 1), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view src(reinterpret_cast<const char*>(data), size);
  gSize = size;
  json::File file = json::ParseFile(src, "fuzz.json");
  check(file.body != nullptr && file.bytes == src);
  checkDiags(file.diags);
  EvalContext ctx;
  ctx.SetVariable("var", Value::ObjectVal({{"x", Value::StringVal("v")}, {"n", Value::NumberIntVal(2)}}));
  ctx.SetVariable("u", Value::DynamicVal());
  readBody(*file.body, ctx, size ? data[0] : 0, 0);
  for (size_t off = 0; off <= size; off += 1 + size / 8) (void)json::ContextString(*file.tree, static_cast<int64_t>(off));
  return 0;
}
