// JSON expressions: values without a context, variables, static analysis, and where a file's offsets lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/json/expression.h"
#include "hcl/json/parser.h"

namespace cw::hcl::json {
namespace {

// The expression of the single property "v" of `src`, with its file kept.
struct Fixture {
  // Requires a clean parse and exactly one attribute. If that fails, `items.at(0)` throws
  // std::out_of_range instead of reading past the end.
  explicit Fixture(std::string_view src) : file(ParseFile(src, "x.json")) {
    AttributesResult attrs = file.body->JustAttributes();
    EXPECT_TRUE(file.diags.empty());
    EXPECT_EQ(attrs.attributes.size(), 1u);
    expr = attrs.attributes.items.at(0).expr;
  }
  // Kept as a member so the expression's file lives for the whole test.
  File file;
  Expression expr;
};

// Writes the root name, `.attr` for attributes and `[key]` for indexes. String keys are unquoted
// and number keys go through ToString, so `a.b[0]["k"].0` reads back as `a.b[0][k][0]`.
std::string traversalText(const Traversal& t) {
  std::string out;
  for (const Traverser& s : t) {
    if (s.IsRoot()) out += s.name;
    if (s.IsAttr()) out += "." + s.name;
    if (s.IsIndex()) out += "[" + (s.key.type() == Type::String() ? std::string(s.key.AsString()) : s.key.AsNumber().ToString()) + "]";
  }
  return out;
}

// With no context, template strings such as "${a}" stay literal text, in keys as well as values.
// Numbers, booleans and null keep their JSON meaning.
TEST(JsonExpression, WithoutAContextStringsAreLiteral) {
  Fixture f(R"({"v": {"${a}": ["${b}", 1.5, true, null]}})");
  EvalResult r = f.expr.Value(nullptr);
  EXPECT_TRUE(r.diags.empty());
  const Value& obj = r.value;
  ASSERT_TRUE(obj.type().IsObject());
  const Value* list = obj.Find("${a}");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Length(), 4u);
  EXPECT_EQ(list->Elements()[0].AsString(), "${b}");
  EXPECT_EQ(list->Elements()[1].AsNumber().ToString(), "1.5");
  EXPECT_TRUE(list->Elements()[2].AsBool());
  EXPECT_TRUE(list->Elements()[3].IsNull());
}

// Variables are collected from templates in string values and in object keys. Names bound by a for
// expression are left out, and a template that does not parse gives none.
TEST(JsonExpression, VariablesComeFromTemplatesInValuesAndKeys) {
  struct Case {
    const char* name;
    const char* src;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"plain string", R"({"v": "text"})", {}},
      {"template", R"({"v": "${var.a}-${local.b[0]}"})", {"var.a", "local.b[0]"}},
      {"nested and keys", R"({"v": {"${k.x}": ["${v.y}", 1]}})", {"k.x", "v.y"}},
      {"for locals left out", R"({"v": "${[for s in xs : s]}"})", {"xs"}},
      {"broken template", R"({"v": "${var.a"})", {}},
      {"number", R"({"v": 1})", {}},
  };
  for (const Case& c : cases) {
    Fixture f(c.src);
    std::vector<std::string> got;
    for (const Traversal& t : f.expr.Variables()) got.push_back(traversalText(t));
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// In `{"v": "a ${var.x}"}` the traversal begins after `a ${`, at byte 11. Columns count from one,
// giving 12.
TEST(JsonExpression, VariableRangesPointIntoTheString) {
  Fixture f(R"({"v": "a ${var.x}"})");
  std::vector<Traversal> vars = f.expr.Variables();
  ASSERT_EQ(vars.size(), 1u);
  // The template starts one byte after the opening quote at byte 6.
  EXPECT_EQ(SourceRange(vars[0]).start.byte, 11);
  EXPECT_EQ(SourceRange(vars[0]).start.column, 12);
}

// AbsTraversal reads a string's text as a traversal, with surrounding spaces allowed. Operators,
// splats, templates, calls, the empty string and non-strings each give one "Invalid expression"
// diagnostic covering the whole expression. Keyword gives the trimmed text only when it is a
// single name, so "var.name" has none.
TEST(JsonExpression, TraversalsAndKeywordsAreWrittenAsStrings) {
  struct Case {
    const char* src;
    const char* traversal;  // nullptr: not a traversal
    const char* keyword;
  };
  const Case cases[] = {
      {R"({"v": "var.name"})", "var.name", ""},
      {R"({"v": "string"})", "string", "string"},
      {R"({"v": " null "})", "null", "null"},
      {R"({"v": "a.b[0][\"k\"].0"})", "a.b[0][k][0]", ""},
      {R"({"v": "a.b + 1"})", nullptr, ""},
      {R"({"v": "a[*]"})", nullptr, ""},
      {R"({"v": "${a}"})", nullptr, ""},
      {R"j({"v": "f(x)"})j", nullptr, ""},
      {R"({"v": ""})", nullptr, ""},
      {R"({"v": 1})", nullptr, ""},
      {R"({"v": ["a"]})", nullptr, ""},
  };
  for (const Case& c : cases) {
    Fixture f(c.src);
    Diagnostics diags;
    std::optional<Traversal> t = f.expr.AbsTraversal(diags);
    if (c.traversal) {
      ASSERT_TRUE(t) << c.src;
      EXPECT_EQ(traversalText(*t), c.traversal);
      EXPECT_TRUE(diags.empty());
    } else {
      EXPECT_FALSE(t) << c.src;
      ASSERT_EQ(diags.size(), 1u) << c.src;
      EXPECT_EQ(diags[0].summary, "Invalid expression");
      EXPECT_EQ(*diags[0].subject, f.expr.GetRange());
    }
    EXPECT_EQ(f.expr.Keyword(), c.keyword) << c.src;
  }
}

TEST(JsonExpression, TraversalPositionsStartAtTheOpeningQuote) {
  Fixture f(R"({"v": "var.name"})");
  Diagnostics diags;
  std::optional<Traversal> t = f.expr.AbsTraversal(diags);
  ASSERT_TRUE(t);
  // The root starts at the opening quote, byte 6.
  EXPECT_EQ((*t)[0].range.start.byte, 6);
  EXPECT_EQ((*t)[1].range.end.byte, 14);
}

TEST(JsonExpression, StaticListsMapsAndCalls) {
  Fixture list(R"({"v": ["a", 2]})");
  Diagnostics diags;
  // List, Map and Call each return nothing and add one diagnostic when the expression is not of
  // their kind. All three append to the same list.
  auto items = list.expr.List(diags);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].Value(nullptr).value.AsNumber().ToString(), "2");
  EXPECT_FALSE(list.expr.Map(diags));
  EXPECT_FALSE(list.expr.Call(diags));
  ASSERT_EQ(diags.size(), 2u);
  EXPECT_EQ(diags[0].detail, "A static map expression is required.");
  EXPECT_EQ(diags[1].detail, "A static function call is required.");
  // Only the opening bracket is blamed, not the whole array.
  EXPECT_EQ(*diags[0].subject, list.expr.StartRange());

  Fixture map(R"({"v": {"k": "x", "//": 1}})");
  // The "//" key is kept as an ordinary pair, giving two entries. Key ranges start at the key's
  // opening quote, byte 7.
  auto pairs = map.expr.Map(diags);
  ASSERT_TRUE(pairs);
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[0].first.Value(nullptr).value.AsString(), "k");
  EXPECT_EQ((*pairs)[0].first.GetRange().start.byte, 7);

  Fixture call(R"j({"v": "merge(a, \"b\")"})j");
  // A string holding call syntax is read as a static call; its name range starts at the string's
  // quote, byte 6. The two earlier diagnostics stay, since these calls succeed.
  auto c = call.expr.Call(diags);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "merge");
  ASSERT_EQ(c->args.size(), 2u);
  // The arguments are native expressions kept alive by the JSON file.
  ASSERT_NE(c->args[0].AsNative(), nullptr);
  EXPECT_EQ(c->args[1].Value(nullptr).value.AsString(), "b");
  EXPECT_EQ(c->name_range.start.byte, 6);
  EXPECT_EQ(diags.size(), 2u);
}

TEST(JsonExpression, ExpressionsSayWhichSyntaxTheyAre) {
  Fixture f(R"({"v": [1]})");
  const Node* n = AsJson(f.expr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kind, Kind::Array);
  EXPECT_EQ(f.expr.AsNative(), nullptr);
  // StartRange covers exactly one byte, the array's opening bracket.
  EXPECT_EQ(f.expr.StartRange().end.byte, f.expr.GetRange().start.byte + 1);
}

TEST(JsonNavigation, ContextNamesTheObjectsAndArraysAround) {
  // The context of the `tru` in each file, as the reference's text writer
  // names it.
  struct Case {
    const char* src;
    const char* want;
  };
  // The text names each key and index leading to the innermost object or array around the offset,
  // not the step to the offset itself. Keys are written as they stand even when they hold spaces
  // or dots. An empty root key leaves only its dot, and a top-level property gives "".
  const Case cases[] = {
      {R"({"resource": {"web": [{"tags": {"Name": tru}}]}})", "resource.web[0].tags"},
      {R"([{"a": {"b": [1, {"c": tru}]}}])", "[0].a.b[1]"},
      {R"({"": {"x": {"y": tru}}})", ".x"},
      {R"({"a b": {"c.d": [[tru]]}})", "a b.c.d[0]"},
      {R"({"a": [tru]})", "a"},
      {R"({"top": tru})", ""},
  };
  for (const Case& c : cases) {
    const std::string src = c.src;
    File file = ParseFile(src, "x.json");
    // The offset of "tru" is cast to the signed type ContextString takes; each source contains it
    // once.
    EXPECT_EQ(ContextString(*file.tree, static_cast<int64_t>(src.find("tru"))), c.want) << c.src;
  }
}

TEST(JsonParser, NestingBeyondTheLimitIsSkippedWithOneDiagnostic) {
  // 100 levels past the limit, so the skipped part is well beyond it.
  const int depth = kMaxNestingDepth + 100;
  const std::string src =
      "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"b\": tru}";
  File file = ParseFile(src, "x.json");
  // One diagnostic covers the whole skipped array and one covers `tru`, with no report per level.
  ASSERT_EQ(file.diags.size(), 2u);
  EXPECT_EQ(file.diags[0].summary, "Nesting too deep");
  EXPECT_EQ(file.diags[1].summary, "Invalid JSON keyword");
  // The rest of the file is still read.
  AttributesResult attrs = file.body->JustAttributes();
  EXPECT_EQ(attrs.attributes.size(), 2u);
}

TEST(JsonParser, HostileNestingDoesNotExhaustTheStack) {
  for (const char* open : {"[", "{\"a\":", "[{\"a\":"}) {
    std::string src;
    // 200000 unclosed levels of each pattern. The file only has to report something and still
    // yield a body.
    for (int i = 0; i < 200000; ++i) src += open;
    File file = ParseFile(src, "x.json");
    EXPECT_FALSE(file.diags.empty());
    EXPECT_NE(file.body, nullptr);
  }
}

}  // namespace
}  // namespace cw::hcl::json
