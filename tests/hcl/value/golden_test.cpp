// Conversion and arithmetic checked against the reference's recorded outputs (tests/golden/value).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hcl/value/json_internal.h"
#include "hcl/value/operations.h"
#include "value_json.h"

namespace cw::hcl {
namespace {

namespace jsi = json_internal;

// CW_SOURCE_DIR comes from the build. The goldens are read from the source tree, not the build
// tree.
std::string goldenDir() { return std::string(CW_SOURCE_DIR) + "/tests/golden/value/"; }

std::vector<std::string> readLines(const std::string& path, bool skipComments) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (skipComments) {
      const auto first = line.find_first_not_of(" \t");
      // Blank and "#" lines are dropped only from inputs. Golden files are kept line for line, so
      // the i-th input pairs with the i-th output.
      if (first == std::string::npos || line[first] == '#') continue;
    }
    lines.push_back(line);
  }
  return lines;
}

struct Case {
  std::string input;
  std::string expected;
};

std::vector<Case> loadCases(const std::string& group, const std::string& theme) {
  const auto inputs = readLines(goldenDir() + group + "/" + theme + ".in", true);
  const auto outputs = readLines(goldenDir() + group + "/" + theme + ".golden", false);
  // With unequal counts, only the shorter number of pairs is checked. A missing file reads as no
  // lines and fails the non-empty check below.
  EXPECT_EQ(inputs.size(), outputs.size()) << group << "/" << theme << ": regenerate the goldens";
  std::vector<Case> cases;
  for (size_t i = 0; i < inputs.size() && i < outputs.size(); ++i) cases.push_back({inputs[i], outputs[i]});
  EXPECT_FALSE(cases.empty()) << group << "/" << theme;
  return cases;
}

// ---- convert: the whole output line must be byte-identical -----------------

class ConvertGolden : public testing::TestWithParam<std::string> {};

TEST_P(ConvertGolden, MatchesReferenceBytes) {
  for (const auto& c : loadCases("convert", GetParam())) {
    std::string out, error;
    const int status = hcltool::ConvertEntryJson(c.input, out, error);
    // A non-zero status is compared as "EXIT n". Otherwise the output loses its final character
    // before the byte-exact comparison.
    const std::string got = status != 0 ? "EXIT " + std::to_string(status) : out.substr(0, out.size() - 1);
    EXPECT_EQ(got, c.expected) << "input: " << c.input << "\n" << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, ConvertGolden,
                         testing::Values("primitives", "collections", "objects", "unify", "paths",
                                         "nulls_unknowns", "numbers", "untyped_nulls"));

// ---- arithmetic: value operations on literal operands ----------------------

// An operand: a decimal literal, optionally negated by a leading '-' (which
// the language reads as the negation operator, not part of the literal).
Value operand(const std::string& token) {
  // Recursive, so each leading "-" adds one negation. For example, "--2" is Negate(Negate(2)).
  if (!token.empty() && token[0] == '-') return *Negate(operand(token.substr(1)));
  auto n = Number::Parse(token);
  EXPECT_TRUE(n.has_value()) << token;
  // If the parse fails, the failure is recorded and a default Number stands in, so the loop can go
  // on.
  return Value::NumberVal(n.value_or(Number()));
}

ValueResult binary(const Value& a, const std::string& op, const Value& b) {
  if (op == "+") return Add(a, b);
  if (op == "-") return Subtract(a, b);
  if (op == "*") return Multiply(a, b);
  if (op == "/") return Divide(a, b);
  if (op == "%") return Modulo(a, b);
  if (op == "<") return LessThan(a, b);
  if (op == "<=") return LessThanOrEqualTo(a, b);
  if (op == ">") return GreaterThan(a, b);
  if (op == ">=") return GreaterThanOrEqualTo(a, b);
  if (op == "==") return Equals(a, b);
  if (op == "!=") return NotEquals(a, b);
  ADD_FAILURE() << "unknown operator " << op;
  // After reporting an unknown operator, a default Value is returned so the caller still gets a
  // result.
  return Value();
}

// Evaluates "a op b op c ..." left to right (the tables never mix precedence
// levels) or "- x" for a negation.
ValueResult evaluate(const std::string& expr) {
  std::istringstream in(expr);
  std::vector<std::string> tokens;
  // Tokens must be separated by whitespace. "1+2" is one token and fails in Number::Parse.
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.size() == 1) return operand(tokens[0]);
  if (tokens.size() == 2 && tokens[0] == "-") return Negate(operand(tokens[1]));
  ValueResult acc = operand(tokens[0]);
  // Pairs of (operator, operand) are applied left to right, so "1 + 2 * 3" gives (1 + 2) * 3 = 9.
  // The loop stops at the first failed result, and that error is returned.
  for (size_t i = 1; i + 1 < tokens.size() && acc.ok(); i += 2) acc = binary(*acc, tokens[i], operand(tokens[i + 1]));
  return acc;
}

std::string rawMember(const std::string& doc, const jsi::Node& root, const char* key) {
  const jsi::Node* n = root.Find(key);
  // The exact source bytes of the member are returned, so the comparison includes the golden's own
  // formatting. A missing key gives an empty string.
  return n ? doc.substr(n->begin, n->end - n->begin) : "";
}

class ArithmeticGolden : public testing::TestWithParam<std::string> {};

TEST_P(ArithmeticGolden, MatchesReferenceValues) {
  for (const auto& c : loadCases("arith", GetParam())) {
    auto want = jsi::Parse(c.expected);
    ASSERT_TRUE(want.ok()) << c.expected;
    const jsi::Node* diags = want->Find("diagnostics");
    ASSERT_NE(diags, nullptr);
    ValueResult got = evaluate(c.input);
    // Any diagnostic in the golden means the reference failed. The local result must then be an
    // error with the same wording.
    if (!diags->items.empty()) {
      // The reference reports a failed operation as "Error during operation: MESSAGE."
      const jsi::Node* detail = diags->items[0].Find("detail");
      ASSERT_FALSE(got.ok()) << c.input << " gave " << got->DebugString();
      EXPECT_EQ("Error during operation: " + got.error().message + ".", detail->text) << c.input;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.input << ": " << got.error().message;
    std::string type;
    hcltool::AppendTypeJson(type, got->type());
    EXPECT_EQ(type, rawMember(c.expected, *want, "type")) << c.input;
    std::string value, error;
    // If marshalling fails, "null" is compared. The error text is checked against "marshal_error"
    // only when the golden records one.
    if (!hcltool::AppendValueJson(value, *got, &error)) value = "null";
    EXPECT_EQ(value, rawMember(c.expected, *want, "value")) << c.input;
    if (const jsi::Node* m = want->Find("marshal_error")) {
      EXPECT_EQ(error, m->text) << c.input;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Themes, ArithmeticGolden, testing::Values("basic", "division", "compare", "unary"));

}  // namespace
}  // namespace cw::hcl
