// Fuzz target: decoding any parsed file (native or JSON) into a record with
// every kind of field, and into a value, must not crash or hang.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/decode/record.h"
#include "hcl/json/parser.h"
#include "hcl/syntax/parser.h"
#include "hclfuncs/library.h"

namespace fuzzrec {

using namespace cw::hcl;

// Record for the x and y blocks. RecordFields(RecordTag<Inner>) binds its label to name, list and
// counts as optional attributes, and whatever else the block body holds to rest.
struct Inner {
  std::string name;
  std::optional<std::vector<std::string>> list;
  std::optional<std::map<std::string, int64_t>> counts;
  BodyPtr rest;
};

// Record for the top-level body: one optional attribute per kind of value, with x decoded through
// BlockOf into a vector and y decoded through BlockOf into a shared_ptr.
struct Outer {
  std::optional<std::string> a;
  std::optional<bool> b;
  std::optional<int64_t> n;
  std::optional<double> d;
  std::optional<Value> v;
  std::optional<Expression> e;
  std::vector<Inner> x;
  std::shared_ptr<Inner> y;
};

// The tag argument selects this overload for Inner. The static table is built on the first call
// and returned by reference for every later decode.
const Fields<Inner>& RecordFields(RecordTag<Inner>) {
  static const Fields<Inner> f(Label("name", &Inner::name), Attr("list", &Inner::list),
                               Attr("counts", &Inner::counts), Remain(&Inner::rest));
  return f;
}

const Fields<Outer>& RecordFields(RecordTag<Outer>) {
  static const Fields<Outer> f(Attr("a", &Outer::a), Attr("b", &Outer::b), Attr("n", &Outer::n), Attr("d", &Outer::d),
                               Attr("v", &Outer::v), Attr("e", &Outer::e), BlockOf("x", &Outer::x),
                               BlockOf("y", &Outer::y));
  return f;
}

// The context is built once, on first use, with the base function library, a known string s and an
// unknown dynamic u, so that decoding reaches both known and unknown variables.
const EvalContext& context() {
  static const EvalContext ctx = [] {
    EvalContext c;
    c.Functions() = cw::hclfuncs::BaseFunctions();
    c.SetVariable("s", Value::StringVal("text"));
    c.SetVariable("u", Value::Unknown(Type::Dynamic()));
    return c;
  }();
  return ctx;
}

// The results are discarded; only a crash or a hang counts. The same body is read four ways: into
// Outer, as leftover bodies, through the decoded expression, and as values of two target types.
void exercise(const Body& body) {
  Outer out;
  (void)DecodeBody(body, &context(), out);
  // Each decoded block's leftover body is read again as bare attributes, which is a second reading
  // path over the same content.
  for (const Inner& inner : out.x)
    if (inner.rest) (void)inner.rest->JustAttributes();
  // The e field holds the expression unevaluated, so it is evaluated here in the same context.
  if (out.e) (void)out.e->Value(&context());
  (void)DecodeBodyToValue(body, &context(), Type::Dynamic());
  (void)DecodeBodyToValue(body, &context(), Type::Object({{"a", Type::String()}, {"n", Type::Number()}}));
}

}  // namespace fuzzrec

// The first byte selects the syntax and the rest is the source. For example, "\x01{}" parses "{}"
// as JSON, and "\x02a = 1" parses "a = 1" as native syntax.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a selector byte there is nothing to parse.
  if (size < 1) return 0;
  std::string_view src(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    cw::hcl::json::File file = cw::hcl::json::ParseFile(src, "fuzz.hcl.json");
    fuzzrec::exercise(*file.body);
  } else {
    cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(src, "fuzz.hcl");
    fuzzrec::exercise(*cw::hcl::NativeBody(file));
  }
  return 0;
}
