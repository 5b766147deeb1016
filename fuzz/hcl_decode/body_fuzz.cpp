// Fuzz target: reading any parsed body against schemas made from its own names
// must not crash, and a partial read and its rest must split the attributes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "hcl/decode/body.h"
#include "hcl/syntax/parser.h"

namespace {

using namespace cw::hcl;

// Bits of the input's first bytes choose how each name enters the schema.
class Choices {
 public:
  explicit Choices(uint64_t seed) : state_(seed | 1) {}
  unsigned Next(unsigned n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<unsigned>(state_ % n);
  }

 private:
  uint64_t state_;
};

// A schema naming some of the body's attributes and block types (some
// required, some with the wrong number of labels, some names swapped between
// attributes and blocks or slightly misspelt), plus a name the body lacks.
BodySchema deriveSchema(const syntax::Body& body, Choices& c) {
  BodySchema s;
  for (const syntax::Attribute* a : body.attributes->items) {
    switch (c.Next(6)) {
      case 0: break;
      case 1: s.blocks.push_back({std::string(a->name), {}}); break;
      case 2: s.attributes.push_back({std::string(a->name) + "x", c.Next(2) == 0}); break;
      default: s.attributes.push_back({std::string(a->name), c.Next(2) == 0});
    }
  }
  for (const syntax::Block* b : body.blocks->items) {
    unsigned k = c.Next(6);
    if (k == 0) continue;
    if (k == 1) {
      s.attributes.push_back({std::string(b->type), c.Next(2) == 0});
      continue;
    }
    BlockHeaderSchema h{std::string(b->type), {}};
    size_t labels = b->labels.size();
    if (k == 2 && labels > 0) --labels;
    if (k == 3) ++labels;
    for (size_t i = 0; i < labels; ++i) h.label_names.push_back("l" + std::to_string(i));
    s.blocks.push_back(std::move(h));
  }
  if (c.Next(2) == 0) s.attributes.push_back({"absent", c.Next(2) == 0});
  return s;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void exercise(const BodyPtr& body, Choices& c, int depth) {
  const syntax::Body* native = body->AsNative();
  check(native != nullptr);
  BodySchema first = deriveSchema(*native, c);
  BodySchema second = deriveSchema(*native, c);

  ContentResult full = body->Content(first);
  PartialContentResult part = body->PartialContent(first);
  check(part.remain != nullptr);
  // Every attribute is either in the partial content or in the rest, never both.
  AttributesResult rest = part.remain->JustAttributes();
  std::set<std::string_view> seen;
  for (const Attribute& a : part.content.attributes) check(seen.insert(a.name).second);
  for (const Attribute& a : rest.attributes) check(seen.insert(a.name).second);
  check(seen.size() == native->attributes->items.size());
  check(full.content.attributes.size() == part.content.attributes.size());
  check(full.content.blocks.size() == part.content.blocks.size());

  ContentResult again = part.remain->Content(second);
  PartialContentResult chained = part.remain->PartialContent(second);
  (void)chained.remain->Content(first);
  (void)body->JustAttributes();
  (void)body->MissingItemRange();
  for (const Attribute& a : again.content.attributes) (void)a.expr.StartRange();

  if (depth >= 4) return;
  for (const Block& b : full.content.blocks) exercise(b.body, c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Choices choices(uint64_t{data[0]} << 8 | data[1]);
  std::string_view src(reinterpret_cast<const char*>(data) + 2, size - 2);
  syntax::File file = syntax::ParseConfig(src, "fuzz.hcl");
  exercise(NativeBody(file), choices, 0);
  return 0;
}
