// Parser entry points beyond configuration files, literal values, and hostile nesting.
#include <string>

#include <gtest/gtest.h>

#include "hcl/syntax/parser.h"

namespace cw::hcl::syntax {
namespace {

std::string summaries(const Diagnostics& ds) {
  std::string out;
  for (const Diagnostic& d : ds) out += d.summary + ";";
  return out;
}

TEST(ParseExpression, NewlinesAreFreeAndTrailingTextIsReported) {
  struct Case {
    const char* src;
    const char* kind;
    const char* diags;
    int64_t subjectByte;  // of the first diagnostic, -1 for none
  } cases[] = {
      {"a\n+\nb", "BinaryOpExpr", "", -1},
      {"1 2", "LiteralValueExpr", "Extra characters after expression;", 2},
      {"\"${x}\" y", "TemplateWrapExpr", "Extra characters after expression;", 7},
      {")", "LiteralValueExpr", "Invalid expression;", 0},
      {"", "LiteralValueExpr", "Missing expression;", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = ParseExpression(c.src, "test.hcl");
    ASSERT_NE(e.expr, nullptr);
    EXPECT_STREQ(e.expr->KindName(), c.kind);
    EXPECT_EQ(summaries(e.diags), c.diags);
    if (c.subjectByte >= 0) {
      EXPECT_EQ(e.diags[0].subject->start.byte, c.subjectByte);
    }
  }
}

// After `[*` the parser wants `]`. The diagnostic underlines the token that
// stands there instead, which is what the user has to fix. (The reference
// parser underlines whatever its recovery stops at, the next `]` or the end
// of the text, which can be far away.)
TEST(ParseExpression, SplatWithoutCloseBracketPointsAtTheUnexpectedToken) {
  struct Case {
    const char* src;
    int64_t subjectByte;
  } cases[] = {
      {"b[*x]", 3},
      {"b[*x y z]", 3},
      {"b[* 1.5\n\n", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = ParseExpression(c.src, "test.hcl");
    ASSERT_FALSE(e.diags.empty());
    EXPECT_EQ(e.diags[0].summary, "Missing close bracket on splat index");
    EXPECT_EQ(e.diags[0].subject->start.byte, c.subjectByte);
  }
}

TEST(ParseExpression, StartPositionShiftsRanges) {
  ParsedExpr e = ParseExpression("x", "f.hcl", Pos{10, 5, 100});
  EXPECT_EQ(e.expr->range.start, (Pos{10, 5, 100}));
  EXPECT_EQ(e.expr->range.end, (Pos{10, 6, 101}));
  EXPECT_EQ(e.expr->range.Filename(), "f.hcl");
}

TEST(ParseTemplate, BareTextWithSequences) {
  ParsedExpr t = ParseTemplate("Hello, ${name}!%{ if x } yes%{ endif }", "t.tmpl");
  ASSERT_TRUE(t.diags.empty()) << summaries(t.diags);
  const auto* tmpl = t.expr->As<TemplateExpr>();
  ASSERT_NE(tmpl, nullptr);
  ASSERT_EQ(tmpl->parts.size(), 4u);
  EXPECT_EQ(tmpl->parts[0]->As<LiteralValueExpr>()->value.AsString(), "Hello, ");
  EXPECT_NE(tmpl->parts[1]->As<ScopeTraversalExpr>(), nullptr);
  EXPECT_NE(tmpl->parts[3]->As<ConditionalExpr>(), nullptr);

  // A template that is one interpolation passes the value through.
  ParsedExpr w = ParseTemplate("${x}", "t.tmpl");
  EXPECT_NE(w.expr->As<TemplateWrapExpr>(), nullptr);
}

TEST(Literals, ValuesOfLiteralExpressions) {
  struct Case {
    const char* src;
    const char* type;  // "number", "string", "bool", "null", "unknown"
    const char* text;  // number or string text
  } cases[] = {
      {"42", "number", "42"},
      {"123456789012345678901234567890", "number", "123456789012345678901234567890"},
      {"1.5e3", "number", "1500"},
      {"0.1", "number", "0.1"},
      {"true", "bool", "true"},
      {"null", "null", ""},
      {"\"a\\tb\\u00e9\"", "string", "a\tb\xC3\xA9"},
      {"\"e\xCC\x81\"", "string", "\xC3\xA9"},  // normalised to NFC
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    ParsedExpr e = ParseExpression(c.src, "t.hcl");
    ASSERT_TRUE(e.diags.empty()) << summaries(e.diags);
    const Expr* x = e.expr;
    if (const auto* t = x->As<TemplateExpr>()) {
      ASSERT_FALSE(t->parts.empty());
      x = t->parts[0];
    }
    const auto* lit = x->As<LiteralValueExpr>();
    ASSERT_NE(lit, nullptr);
    const Value& v = lit->value;
    std::string type = c.type;
    if (type == "null") {
      EXPECT_TRUE(v.IsNull());
    } else if (type == "number") {
      ASSERT_TRUE(v.type().IsNumber());
      EXPECT_EQ(v.AsNumber().ToString(), c.text);
    } else if (type == "string") {
      ASSERT_TRUE(v.type().IsString());
      EXPECT_EQ(v.AsString(), c.text);
    } else if (type == "bool") {
      EXPECT_TRUE(v.type().IsBool() && v.AsBool());
    }
  }
}

// Hostile nesting must end in a diagnostic, never in a stack overflow; the
// limit is far above anything real files use.
TEST(Nesting, PathologicalDepthGivesADiagnostic) {
  // Ten times the limit: enough to overflow an unguarded recursive parser
  // under the sanitizers, small enough to stay quick.
  const int n = 10 * kMaxNestingDepth;
  struct Case {
    const char* name;
    std::string src;
  } cases[] = {
      {"brackets", "a = " + std::string(n, '[')},
      {"parentheses", "a = " + std::string(n, '(')},
      {"negations", "a = " + std::string(n, '-') + "1"},
      {"nots", "a = " + std::string(n, '!') + "x"},
      {"blocks", [] {
         std::string s;
         for (int i = 0; i < n; ++i) s += "b {\n";
         return s;
       }()},
      {"conditionals", [] {
         std::string s = "a = ";
         for (int i = 0; i < n; ++i) s += "x ? y : ";
         return s + "z";
       }()},
      {"operator chain", [] {
         std::string s = "a = 1";
         for (int i = 0; i < n; ++i) s += " + 1";
         return s;
       }()},
      {"index chain", [] {
         std::string s = "a = x";
         for (int i = 0; i < n; ++i) s += "[y].z";
         return s;
       }()},
      {"splats", [] {
         std::string s = "a = x";
         for (int i = 0; i < n; ++i) s += "[*]";
         return s;
       }()},
      {"template interpolations", [] {
         std::string s = "a = ";
         for (int i = 0; i < n; ++i) s += "\"${";
         return s;
       }()},
      {"template directives", [] {
         std::string s = "a = \"";
         for (int i = 0; i < n; ++i) s += "%{ if x }";
         return s + "\"";
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File f = ParseConfig(c.src, "t.hcl");
    ASSERT_NE(f.body, nullptr);
    bool limited = false;
    for (const Diagnostic& d : f.diags) limited = limited || d.summary == "Nesting too deep";
    EXPECT_TRUE(limited) << summaries(f.diags).substr(0, 300);
  }
}

TEST(Nesting, RealisticDepthIsUnaffected) {
  std::string src = "a = " + std::string(100, '[') + std::string(100, ']') + "\n";
  for (int i = 0; i < 50; ++i) src += "b {\n";
  for (int i = 0; i < 50; ++i) src += "}\n";
  File f = ParseConfig(src, "t.hcl");
  EXPECT_TRUE(f.diags.empty()) << summaries(f.diags);
}

}  // namespace
}  // namespace cw::hcl::syntax
