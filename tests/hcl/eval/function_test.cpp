// Call semantics of Function (null, unknown, dynamic, marks, result checks),
// evaluation contexts and name suggestions.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hcl/eval/context.h"
#include "hcl/eval/function.h"

namespace cw::hcl {
namespace {

// A one-parameter function "f(v)" that returns its argument as a string
// and counts how often its implementation ran.
struct Probe {
  // How often the implementation ran; 0 means the call was decided before reaching it.
  int calls = 0;
  // The deep marks of the first argument as the implementation received it, so a test can tell
  // whether marks were taken off.
  Marks seenMarks;

  // The implementation captures `this`, so the Probe must outlive every call of the returned
  // Function. The result names the argument's state as "null", "known" or "unknown".
  Function make(FunctionParam p, Type ret = Type::String()) {
    FunctionSpec s;
    s.params.push_back(std::move(p));
    s.return_type = ret;
    s.impl = [this](const FunctionArgs& a) -> FunctionResult {
      ++calls;
      seenMarks = a[0].DeepMarks();
      return Value::StringVal(a[0].IsNull() ? "null" : a[0].IsKnown() ? "known" : "unknown");
    };
    return Function(std::move(s));
  }
};

// All allow flags keep their defaults, which sets the baseline that the call table varies.
FunctionParam stringParam() {
  FunctionParam p;
  p.name = "v";
  p.type = Type::String();
  return p;
}

// A row of the call table below. When error is empty, the outcome is judged by resultKnown and
// resultType.
struct CallCase {
  const char* name;
  FunctionParam param;
  Value arg;
  // Expected outcome: an error text, or the result's state.
  std::string error;
  bool implRuns;
  bool resultKnown;
  Type resultType;
};

// Each case gets a fresh Probe, so its call count starts at zero. The function has one parameter,
// so any failure must blame index 0.
void check(const CallCase& c) {
  SCOPED_TRACE(c.name);
  Probe probe;
  Function f = probe.make(c.param);
  std::vector<Value> args{c.arg};
  FunctionResult r = f.Call(args);
  EXPECT_EQ(probe.calls, c.implRuns ? 1 : 0);
  if (!c.error.empty()) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_EQ(r.error().arg_index, 0);
    return;
  }
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().IsKnown(), c.resultKnown);
  EXPECT_EQ(r.value().type(), c.resultType);
}

// By default a null argument is refused before the implementation runs. An unknown argument
// short-cuts to an unknown of the return type. A number is refused with "string required" rather
// than converted. Each allow flag instead lets that kind of argument reach the implementation,
// whose known result is kept.
TEST(FunctionCall, NullUnknownAndDynamicArgumentsFollowTheParameterFlags) {
  FunctionParam allowNull = stringParam();
  allowNull.allow_null = true;
  FunctionParam allowUnknown = stringParam();
  allowUnknown.allow_unknown = true;
  // Only the name is set; the type keeps its default, and a DynamicVal argument then gives an
  // unknown result of dynamic type.
  FunctionParam any;
  any.name = "v";
  FunctionParam anyDynamic = any;
  anyDynamic.allow_dynamic_type = true;
  anyDynamic.allow_unknown = true;

  const CallCase cases[] = {
      {"known argument runs the implementation", stringParam(), Value::StringVal("x"), "", true, true, Type::String()},
      {"null refused by default", stringParam(), Value::Null(Type::String()), "argument must not be null", false,
       false, Type()},
      {"null allowed", allowNull, Value::Null(Type::String()), "", true, true, Type::String()},
      {"unknown short-cuts to an unknown of the return type", stringParam(), Value::Unknown(Type::String()), "",
       false, false, Type::String()},
      {"unknown allowed reaches the implementation", allowUnknown, Value::Unknown(Type::String()), "", true, true,
       Type::String()},
      {"argument of unknown type gives a wholly unknown result", any, Value::DynamicVal(), "", false, false,
       Type::Dynamic()},
      {"dynamic type allowed keeps the declared return type", anyDynamic, Value::DynamicVal(), "", true, true,
       Type::String()},
      {"unconverted argument of another type is refused", stringParam(), Value::NumberIntVal(1),
       "string required", false, false, Type()},
  };
  for (const CallCase& c : cases) check(c);
}

// Without allow_marked, the implementation sees the argument with its marks taken off, and the
// marks are put back on the result. With allow_marked, the implementation sees them.
TEST(FunctionCall, MarksAreTakenOffArgumentsAndPutOnTheResult) {
  Value secret = Value::StringVal("s").WithMarks(Marks::Sensitive());
  Probe plain;
  FunctionResult r = plain.make(stringParam()).Call(std::vector<Value>{secret});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(plain.seenMarks.empty());
  EXPECT_TRUE(r.value().IsSensitive());

  FunctionParam p = stringParam();
  p.allow_marked = true;
  Probe aware;
  r = aware.make(p).Call(std::vector<Value>{secret});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(aware.seenMarks.IsSensitive());

  // An unknown marked argument still gives a marked (unknown) result.
  r = Probe().make(stringParam()).Call(std::vector<Value>{Value::Unknown(Type::String()).WithMarks(Marks::Sensitive())});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value().IsKnown());
  EXPECT_TRUE(r.value().IsSensitive());
}

// A thrown exception is caught and reported as "panic in function implementation: " followed by
// its text. A result of the wrong type is refused with the conversion message. An error the
// implementation reports itself passes through unchanged, without the "Call to function" wrapping
// the evaluator adds.
TEST(FunctionCall, FaultyImplementationsBecomeErrorsNotCrashes) {
  struct Case {
    const char* name;
    Implementation impl;
    const char* error;
  };
  const Case cases[] = {
      {"throws", [](const FunctionArgs&) -> FunctionResult { throw std::runtime_error("boom"); },
       "panic in function implementation: boom"},
      {"returns another type than declared", [](const FunctionArgs&) -> FunctionResult { return Value::True(); },
       "returned value does not conform to expected return type: string required"},
      {"reports its own error", [](const FunctionArgs&) -> FunctionResult {
         return FunctionResult::Fail(FunctionError::Call("ParentFileNotFoundError: nothing here"));
       },
       "ParentFileNotFoundError: nothing here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FunctionSpec s;
    s.params.push_back(stringParam());
    s.return_type = Type::String();
    s.impl = c.impl;
    FunctionResult r = Function(std::move(s)).Call(std::vector<Value>{Value::StringVal("x")});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
}

// One fixed string parameter is followed by a variadic number parameter. Every index past the
// fixed ones maps to the variadic one. No arguments fails because `v` is required, and three
// arguments return 3 because the count includes the fixed argument.
TEST(FunctionCall, ArgumentCountsAndVariadicParameters) {
  FunctionSpec s;
  s.params.push_back(stringParam());
  FunctionParam rest;
  rest.name = "rest";
  rest.type = Type::Number();
  s.var_param = rest;
  s.return_type = Type::Number();
  s.impl = [](const FunctionArgs& a) -> FunctionResult { return Value::NumberIntVal(static_cast<int64_t>(a.size())); };
  Function f(std::move(s));

  EXPECT_EQ(f.ParamFor(0)->name, "v");
  EXPECT_EQ(f.ParamFor(5)->name, "rest");
  EXPECT_FALSE(f.Call(std::vector<Value>{}).ok());
  auto r = f.Call(std::vector<Value>{Value::StringVal("a"), Value::NumberIntVal(1), Value::NumberIntVal(2)});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().RawEquals(Value::NumberIntVal(3)));
  // The index of a failing variadic argument counts from the first argument.
  r = f.Call(std::vector<Value>{Value::StringVal("a"), Value::NumberIntVal(1), Value::Null(Type::Number())});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().arg_index, 2);

  // Without a variadic parameter, a second argument is refused as "too many arguments".
  FunctionSpec oneSpec;
  oneSpec.params.push_back(stringParam());
  oneSpec.return_type = Type::String();
  oneSpec.impl = [](const FunctionArgs& a) -> FunctionResult { return a[0]; };
  Function one(std::move(oneSpec));
  EXPECT_EQ(one.Call(std::vector<Value>{Value::StringVal("a"), Value::StringVal("b")}).error().message,
            "too many arguments");
  // A default-constructed Function refuses any call.
  EXPECT_FALSE(Function().Call(std::vector<Value>{}).ok());
}

// Lookups go from a child to its parent, and a child's own name shadows the parent's without
// changing what the parent sees. The child has no function table of its own, yet LookupFunction
// still finds the root's function.
TEST(EvalContext, LookupsWalkUpAndChildrenShadow) {
  EvalContext root;
  root.SetVariable("a", Value::StringVal("root"));
  root.SetVariable("b", Value::StringVal("root-b"));
  root.SetFunction("f", Function(FunctionSpec{}));
  EvalContext child = root.NewChild();
  child.SetVariable("a", Value::StringVal("child"));

  EXPECT_EQ(child.LookupVariable("a")->AsString(), "child");
  EXPECT_EQ(child.LookupVariable("b")->AsString(), "root-b");
  EXPECT_EQ(root.LookupVariable("a")->AsString(), "root");
  EXPECT_EQ(child.LookupVariable("c"), nullptr);
  EXPECT_NE(child.LookupFunction("f"), nullptr);
  EXPECT_EQ(child.functions(), nullptr);
  EXPECT_EQ(EvalContext().variables(), nullptr);
}

// The first candidate, in the given order, within two edits of the name wins, even if a later one
// is closer. "ab" is four edits from "wxyz" and one from "abc", so "abc" wins before "a" is tried.
// The empty name is two insertions from "ab". "é" counts as one substitution although it takes two
// bytes in UTF-8.
TEST(NameSuggestion, FirstCandidateWithinTwoEditsInGivenOrder) {
  struct Case {
    const char* name;
    std::vector<std::string_view> candidates;
    const char* want;
  };
  const Case cases[] = {
      {"lenght", {"join", "length"}, "length"},
      {"frobnicate", {"format", "lower"}, ""},
      {"cout", {"count", "counter"}, "count"},
      {"ab", {"wxyz", "abc", "a"}, "abc"},
      {"xyz", {"abc"}, ""},
      {"héllo", {"hallo"}, "hallo"},  // distance counts characters, not bytes
      {"", {"ab", "abc"}, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameSuggestion(c.name, c.candidates), c.want) << c.name;
}

}  // namespace
}  // namespace cw::hcl
