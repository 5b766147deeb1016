// Every Terraform-only function called with odd arguments of every kind: no call may crash or hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/value/convert.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs::testing {
namespace {

using hcl::Type;
using hcl::Value;

std::vector<Value> samples() {
  const hcl::Marks s = hcl::Marks::Sensitive();
  return {
      Value::Null(Type::Dynamic()),
      Value::DynamicVal(),
      Value::Unknown(Type::String()),
      Value::StringVal(""),
      Value::StringVal("10.0.0.0/8"),
      Value::StringVal("::/0"),
      Value::StringVal("é\xff/"),
      Value::StringVal("s3cret").WithMarks(s),
      Value::NumberIntVal(-1),
      Value::NumberIntVal(200),
      Value::NumberVal(*hcl::Number::Parse("1e400")),
      Value::NumberVal(*hcl::Number::Parse("-123456789012345678901234567890123456789012345")),
      Value::NumberFloatVal(0.5),
      Value::NumberVal(hcl::Number::Infinity(true)),
      Value::True(),
      Value::EmptyTupleVal(),
      Value::ListVal({Value::StringVal("a"), Value::Null(Type::String())}),
      Value::ListVal({Value::Unknown(Type::Bool()), Value::True()}).WithMarks(s),
      Value::MapVal({{"a", Value::ListVal({Value::StringVal("1")})}}),
      Value::ObjectVal({{"a", Value::NumberIntVal(1)}, {"b", Value::StringVal("x").WithMarks(s)}}),
      Value::TupleVal({Value::NumberIntVal(1), Value::TupleVal({Value::Null(Type::Dynamic())})}),
  };
}

// The functions this family adds or replaces; bcrypt is left out because
// each call costs tens of milliseconds by design.
const char* const kFunctions[] = {
    "coalesce", "index", "length", "lookup", "replace", "sum", "alltrue", "anytrue", "matchkeys", "one",
    "transpose", "ceil", "floor", "tostring", "tonumber", "tobool", "tolist", "toset", "tomap",
    "base64encode", "base64decode", "base64gzip", "urlencode", "textencodebase64", "textdecodebase64",
    "md5", "sha1", "sha256", "sha512", "base64sha256", "base64sha512", "uuid", "uuidv5", "rsadecrypt",
    "cidrhost", "cidrnetmask", "cidrsubnet", "cidrsubnets", "sensitive", "nonsensitive", "list", "map",
    "defaults", "format", "flatten", "concat", "setproduct", "csvdecode",
};

// Arguments are converted to the parameter types first, as the evaluator
// does; combinations that do not convert are skipped.
bool prepare(const hcl::Function& f, std::vector<Value>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const hcl::FunctionParam* p = f.ParamFor(i);
    if (p == nullptr) return false;
    auto c = hcl::Convert(args[i], p->type);
    if (!c) return false;
    args[i] = c.value();
  }
  return true;
}

TEST(TerraformRobustness, OddArgumentsNeverCrashAnyFunction) {
  const hcl::FunctionMap functions = TerraformFunctions({});
  const std::vector<Value> values = samples();
  size_t calls = 0;
  for (const char* name : kFunctions) {
    SCOPED_TRACE(name);
    auto it = functions.find(name);
    ASSERT_NE(it, functions.end());
    const hcl::Function& f = it->second;
    (void)f.Call({});
    for (const Value& a : values) {
      std::vector<Value> one = {a};
      if (prepare(f, one)) (void)f.Call(one), ++calls;
      for (const Value& b : values) {
        std::vector<Value> two = {a, b};
        if (prepare(f, two)) (void)f.Call(two), ++calls;
        for (const Value& c : values) {
          std::vector<Value> three = {a, b, c};
          if (prepare(f, three)) (void)f.Call(three), ++calls;
        }
      }
    }
  }
  EXPECT_GT(calls, 10000u);
}

}  // namespace
}  // namespace cw::hclfuncs::testing
