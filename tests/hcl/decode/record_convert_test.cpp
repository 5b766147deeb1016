// Typed fields: every kind of field decoded from an expression, with the reference's conversion and fill errors.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hcl/decode/record_convert.h"
#include "hcl/syntax/parser.h"

namespace cw::hcl {
namespace {

std::string show(const std::string& s) { return "\"" + s + "\""; }
std::string show(bool b) { return b ? "true" : "false"; }
std::string show(int64_t i) { return std::to_string(i); }
std::string show(double d) { return std::to_string(d); }
std::string show(const Number& n) { return n.ToString(); }
// A value is shown as its debug text and its type's friendly name, joined by ':', for example
// "null:dynamic" or "[1, \"z\"]:tuple".
std::string show(const Value& v) { return v.DebugString() + ":" + v.type().FriendlyName(); }
// These declarations must come before the definitions. The calls inside the templates depend on T,
// and argument-dependent lookup only searches namespace std for std types, so without them a
// nested optional, vector or map could not find the right show.
template <class T>
std::string show(const std::vector<T>& v);
template <class T>
std::string show(const std::map<std::string, T>& m);
template <class T>
std::string show(const std::optional<T>& o) {
  // An engaged optional prints as "some " plus its contents, and an empty one as "absent".
  return o ? "some " + show(*o) : "absent";
}
template <class T>
std::string show(const std::vector<T>& v) {
  std::string out = "[";
  // Once anything follows the opening bracket, size is over 1, so ", " goes before every element
  // except the first.
  for (const T& e : v) out += (out.size() > 1 ? ", " : "") + show(e);
  return out + "]";
}
template <class T>
std::string show(const std::map<std::string, T>& m) {
  std::string out = "{";
  for (const auto& [k, e] : m) out += (out.size() > 1 ? ", " : "") + k + "=" + show(e);
  return out + "}";
}

// The context holds an unknown string, an unknown of dynamic type, and a string marked sensitive,
// so cases can check how unknowns and marks reach each kind of field.
EvalContext testContext() {
  EvalContext ctx;
  ctx.SetVariable("unknown_text", Value::Unknown(Type::String()));
  ctx.SetVariable("unknown_any", Value::DynamicVal());
  ctx.SetVariable("secret", Value::StringVal("s3cr3t").WithMarks(Marks::Sensitive()));
  return ctx;
}

// The decoded field as text ("unchanged" when the field kept its starting
// value) and the diagnostics as "detail @start-end of subject / end of context".
struct Outcome {
  std::string field;
  std::string diags;
};

// The field starts at start and is written only through DecodeExpression, so a caller can pass a
// non-default start to see whether a failed decode leaves it alone.
template <class T>
Outcome decodeAs(const std::string& src, T start = T{}) {
  syntax::ParsedExpr parsed = syntax::ParseExpression(src, "t.hcl");
  EXPECT_FALSE(parsed.diags.HasErrors()) << src;
  EvalContext ctx = testContext();
  T field = start;
  Diagnostics diags = DecodeExpression(Expression::Native(*parsed.expr), &ctx, field);
  Outcome out;
  out.field = show(field);
  for (const Diagnostic& d : diags) {
    if (!out.diags.empty()) out.diags += " | ";
    out.diags += d.detail;
    // Only conversion failures get a range suffix, built from byte offsets. For "[1, \"z\"]" into
    // a string it is "@0-1/8": the subject is the opening bracket, and the context ends at byte 8,
    // the end of the source. These diagnostics are expected to carry both a subject and a context;
    // evaluation errors add only their detail.
    if (d.summary == "Unsuitable value type")
      out.diags += " @" + std::to_string(d.subject->start.byte) + "-" +
                   std::to_string(d.subject->end.byte) + "/" + std::to_string(d.context->end.byte);
  }
  return out;
}

// decode hides the field's type, so one table can mix strings, numbers, lists, maps and raw
// values.
struct Case {
  const char* src;
  std::function<Outcome(const std::string&)> decode;
  std::string field;
  std::string diags;
};

// The returned function always decodes from a default-constructed field.
template <class T>
std::function<Outcome(const std::string&)> as() {
  return [](const std::string& src) { return decodeAs<T>(src); };
}

using Strings = std::vector<std::string>;
using StringMap = std::map<std::string, std::string>;
using OptText = std::optional<std::string>;

TEST(TypedField, DecodesEveryKindAsTheReferenceConverts) {
  const Case cases[] = {
      // Text takes strings, numbers and bools; the texts of failures are the oracle's.
      {"\"x${1 + 1}\"", as<std::string>(), "\"x2\"", ""},
      {"1.50", as<std::string>(), "\"1.5\"", ""},
      {"true", as<std::string>(), "\"true\"", ""},
      {"[1, \"z\"]", as<std::string>(), "\"\"", "Unsuitable value: string required @0-1/8"},
      {"{x = 1}", as<std::string>(), "\"\"", "Unsuitable value: string required @0-1/7"},
      {"secret", as<std::string>(), "\"s3cr3t\"", ""},
      // Bool.
      {"true", as<bool>(), "true", ""},
      {"\"false\"", as<bool>(), "false", ""},
      {"\"x\"", as<bool>(), "false", "Unsuitable value: a bool is required @1-2/3"},
      {"1.5", as<bool>(), "false", "Unsuitable value: bool required @0-3/3"},
      // 64-bit integers: whole numbers within range only.
      {"\"12\"", as<int64_t>(), "12", ""},
      {"-9223372036854775808", as<int64_t>(), "-9223372036854775808", ""},
      {"9223372036854775808", as<int64_t>(), "0",
       "Unsuitable value: value must be a whole number, between -9223372036854775808 and "
       "9223372036854775807 @0-19/19"},
      {"2.5", as<int64_t>(), "0",
       "Unsuitable value: value must be a whole number, between -9223372036854775808 and "
       "9223372036854775807 @0-3/3"},
      {"\"x\"", as<int64_t>(), "0", "Unsuitable value: a number is required @1-2/3"},
      // Numbers.
      {"1/4", as<double>(), "0.250000", ""},
      {"99999999999999999999.5", as<Number>(), "99999999999999999999.5", ""},
      {"[1]", as<Number>(), "0", "Unsuitable value: number required @0-1/3"},
      // Lists: a tuple converts element-wise, nulls inside stay for optional elements only.
      {"[1, \"z\", true]", as<Strings>(), "[\"1\", \"z\", \"true\"]", ""},
      {"[]", as<Strings>(), "[]", ""},
      {"[\"a\", \"b\"]", as<Strings>(), "[\"a\", \"b\"]", ""},
      {"[1, [2]]", as<Strings>(), "[]", "Unsuitable value: element 1: string required @0-1/8"},
      {"\"a\"", as<Strings>(), "[]", "Unsuitable value: list of string required @1-2/3"},
      {"[\"a\", null]", as<Strings>(), "[]", "Unsuitable value: null value is not allowed @0-1/11"},
      {"[\"a\", null]", as<std::vector<OptText>>(), "[some \"a\", absent]", ""},
      {"[\"a\", unknown_text]", as<Strings>(), "[]", "Unsuitable value: value must be known @0-1/19"},
      // Maps: objects convert value-wise.
      {"{b = 2, a = \"x\"}", as<StringMap>(), "{a=\"x\", b=\"2\"}", ""},
      {"{b = \"y\", a = \"x\"}", as<StringMap>(), "{a=\"x\", b=\"y\"}", ""},
      {"{}", as<StringMap>(), "{}", ""},
      {"{a = [1]}", as<StringMap>(), "{}", "Unsuitable value: element \"a\": string required @0-1/9"},
      {"[1]", as<StringMap>(), "{}", "Unsuitable value: map of string required @0-1/3"},
      {"{a = [1], b = [\"2\"]}", as<std::map<std::string, Strings>>(), "{a=[\"1\"], b=[\"2\"]}", ""},
      {"{a = 1, b = \"x\"}", as<std::map<std::string, Value>>(),
       "{a=\"1\":string, b=\"x\":string}", ""},
      // Raw values pass through unconverted, unknowns and marks included.
      {"[1, \"z\"]", as<Value>(), "[1, \"z\"]:tuple", ""},
      {"unknown_any", as<Value>(), "(unknown dynamic):dynamic", ""},
      {"null", as<Value>(), "null:dynamic", ""},
  };
  for (const Case& c : cases) {
    // The trace names the failing source text, because many rows share the same expectations.
    SCOPED_TRACE(c.src);
    Outcome got = c.decode(c.src);
    EXPECT_EQ(got.field, c.field);
    EXPECT_EQ(got.diags, c.diags);
  }
}

// Null means "not written" for optional primitives, but an empty collection
// for optional lists and maps, and a null value for a raw value, as in the
// reference; a plain primitive cannot take a null at all.
TEST(TypedField, NullAndUnknownByKind) {
  const Case cases[] = {
      {"null", as<OptText>(), "absent", ""},
      {"null", as<std::optional<bool>>(), "absent", ""},
      {"null", as<std::optional<int64_t>>(), "absent", ""},
      {"null", as<std::optional<Strings>>(), "some []", ""},
      {"null", as<std::optional<StringMap>>(), "some {}", ""},
      {"null", as<std::optional<Value>>(), "some null:dynamic", ""},
      {"null", as<Strings>(), "[]", ""},
      {"null", as<std::string>(), "\"\"", "Unsuitable value: null value is not allowed @0-4/4"},
      {"null", as<bool>(), "false", "Unsuitable value: null value is not allowed @0-4/4"},
      {"unknown_text", as<std::string>(), "\"\"", "Unsuitable value: value must be known @0-12/12"},
      {"unknown_any", as<Strings>(), "[]", "Unsuitable value: value must be known @0-11/11"},
      {"unknown_any", as<std::optional<Value>>(), "some (unknown dynamic):dynamic", ""},
      // After an evaluation error nothing is converted or filled.
      {"nope", as<std::string>(), "\"\"", "There is no variable named \"nope\"."},
      {"[nope, 1]", as<std::string>(), "\"\"", "There is no variable named \"nope\"."},
  };
  for (const Case& c : cases) {
    // The trace names the failing source text for this table too.
    SCOPED_TRACE(c.src);
    Outcome got = c.decode(c.src);
    EXPECT_EQ(got.field, c.field);
    EXPECT_EQ(got.diags, c.diags);
  }
}

TEST(TypedField, FailedConversionKeepsTheFieldsValue) {
  // A string field that receives a tuple keeps "kept". A list that fails on its second element
  // keeps its old contents, not a partly filled list. An object that cannot become optional text
  // leaves it absent.
  EXPECT_EQ(decodeAs<std::string>("[1]", "kept").field, "\"kept\"");
  EXPECT_EQ(decodeAs<Strings>("[1, [2]]", {"kept"}).field, "[\"kept\"]");
  EXPECT_EQ(decodeAs<OptText>("{}", OptText{}).field, "absent");
}

TEST(TypedField, DecodeValueConvertsToAnyType) {
  syntax::ParsedExpr parsed = syntax::ParseExpression("{a = \"1\", b = [true]}", "t.hcl");
  Expression expr = Expression::Native(*parsed.expr);
  Type want = Type::Object({{"a", Type::Number()}, {"b", Type::List(Type::String())}});
  // No context is given, so only literals can be used. The string "1" converts to the number 1,
  // and true inside the list becomes the string "true".
  EvalResult ok = DecodeValue(expr, nullptr, want);
  EXPECT_TRUE(ok.diags.empty());
  EXPECT_EQ(ok.value.DebugString(), "{a = 1, b = [\"true\"]}");

  EvalResult bad = DecodeValue(expr, nullptr, Type::Map(Type::Number()));
  ASSERT_EQ(bad.diags.size(), 1u);
  EXPECT_EQ(bad.diags[0].summary, "Unsuitable value type");
  // On failure the result is an unknown of the requested map type, not of the expression's own
  // type.
  EXPECT_FALSE(bad.value.IsKnown());
  EXPECT_EQ(bad.value.type(), Type::Map(Type::Number()));
}

}  // namespace
}  // namespace cw::hcl
