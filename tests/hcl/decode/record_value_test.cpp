// A whole body decoded into one object value: typed by an object type, or every attribute as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/decode/record.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl {
namespace {

// Asserts a clean parse so that any diagnostic a test sees comes from decoding, not from syntax.
BodyPtr parse(std::string_view src) {
  syntax::File f = syntax::ParseConfig(src, "v.hcl");
  EXPECT_TRUE(f.diags.empty());
  return NativeBody(f);
}

// Joins each diagnostic's summary and detail with "; " so that a case can list the expected
// diagnostics as plain strings.
std::vector<std::string> summaries(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diags) out.push_back(d.summary + "; " + d.detail);
  return out;
}

// "retries" is the only optional attribute; path and if_exists are required.
TEST(BodyToValue, ObjectTypeNamesTheAttributesAndTheirTypes) {
  const Type want = Type::ObjectWithOptional(
      {{"path", Type::String()}, {"if_exists", Type::String()}, {"retries", Type::Number()}},
      {"retries"});
  struct Case {
    const char* name;
    const char* src;
    std::string value;
    std::vector<std::string> diags;
  };
  // The cases show conversion to the declared type: the bool true becomes the string "true", and
  // the string "3" becomes the number 3. A missing attribute becomes null, and a value of the
  // wrong type becomes an unknown of the declared type.
  const Case cases[] = {
      {"all written, converted", "path = \"p\"\nif_exists = true\nretries = \"3\"\n",
       R"({if_exists = "true", path = "p", retries = 3})", {}},
      {"optional left out is null", "path = \"p\"\nif_exists = \"skip\"\n",
       R"({if_exists = "skip", path = "p", retries = null})", {}},
      {"required left out is reported and null", "path = \"p\"\n",
       R"({if_exists = null, path = "p", retries = null})",
       {"Missing required argument; The argument \"if_exists\" is required, but no definition was "
        "found."}},
      {"unsuitable value is an unknown of its type",
       "path = [\"p\"]\nif_exists = \"skip\"\n",
       R"({if_exists = "skip", path = (unknown string), retries = null})",
       {"Unsuitable value type; Unsuitable value: string required"}},
      {"blocks and other names are not allowed",
       "if_exists = \"skip\"\npaht = 1\nextra {}\n",
       R"({if_exists = "skip", path = null, retries = null})",
       {"Missing required argument; The argument \"path\" is required, but no definition was "
        "found.",
        "Unsupported argument; An argument named \"paht\" is not expected here. Did you mean "
        "\"path\"?",
        "Unsupported block type; Blocks of type \"extra\" are not expected here."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The null context means no variables or functions are available.
    EvalResult r = DecodeBodyToValue(*parse(c.src), nullptr, want);
    EXPECT_EQ(r.value.DebugString(), c.value);
    EXPECT_EQ(summaries(r.diags), c.diags);
    // The result is typed by the object type with its optional markers removed, whatever the
    // diagnostics.
    EXPECT_EQ(r.value.type(), want.WithoutOptionalAttributesDeep());
  }
}

// With the dynamic type, every attribute is kept with its own value: b is written first, yet the
// printed object lists a before b, and a = n + 1 with n = 2 evaluates to 3.
TEST(BodyToValue, DynamicTypeTakesEveryAttributeAsWritten) {
  EvalContext ctx;
  ctx.SetVariable("n", Value::NumberIntVal(2));
  EvalResult r = DecodeBodyToValue(*parse("b = [n, \"x\"]\na = n + 1\n"), &ctx, Type::Dynamic());
  EXPECT_TRUE(r.diags.empty());
  EXPECT_EQ(r.value.DebugString(), R"({a = 3, b = [2, "x"]})");

  // An empty body yields an empty object, not null.
  EvalResult empty = DecodeBodyToValue(*parse(""), &ctx, Type::Dynamic());
  EXPECT_TRUE(empty.value.RawEquals(Value::EmptyObjectVal()));

  // A block is not allowed under the dynamic type either: it yields exactly one diagnostic and is
  // left out of the value, while a is still kept.
  EvalResult withBlock = DecodeBodyToValue(*parse("a = 1\nb {}\n"), &ctx, Type::Dynamic());
  ASSERT_EQ(withBlock.diags.size(), 1u);
  EXPECT_EQ(withBlock.value.DebugString(), "{a = 1}");
}

}  // namespace
}  // namespace cw::hcl
