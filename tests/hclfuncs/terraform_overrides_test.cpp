// Terraform's own versions of base functions and its collection and numeric additions.
#include <gtest/gtest.h>

#include "terraform_check.h"

namespace cw::hclfuncs::testing {
namespace {

TEST(TerraformConversions, ConvertWithUnsafeRulesAndInferElementTypes) {
  const ValueCase cases[] = {
      {"tostring(1)", R"("1")", R"("string")"},
      {"tostring(true)", R"("true")"},
      {"tostring(null)", "null", R"("dynamic")"},
      {R"(tonumber("1.5e-3"))", "0.0015", R"("number")"},
      {R"(tonumber("-0"))", "-0"},
      {R"(tobool("true"))", "true", R"("bool")"},
      {R"(tolist(["a", 1]))", R"(["a", "1"])", R"(["list","string"])"},
      {"tolist([])", "[]", R"(["list","dynamic"])"},
      {R"(toset(["c", "b", "b"]))", R"(set["b", "c"])", R"(["set","string"])"},
      {R"(toset(["a", 1, true]))", R"(set["1", "a", "true"])"},
      {R"(tomap({a = 1, b = "2"}))", R"({a = "1", b = "2"})", R"(["map","string"])"},
      // An unknown keeps only the bare target type, as the reference does.
      {"tolist(unknown_list)", "(unknown list of dynamic)", R"(["list","dynamic"])"},
      {"tostring(dyn)", "(unknown dynamic)", R"("dynamic")"},
      {"tostring(secret)", R"("s3cret")", nullptr, true},
  };
  CheckValues(cases);
}

TEST(TerraformConversions, RefuseImpossibleTypesAndValuesWithTheirOwnTexts) {
  const ErrorCase cases[] = {
      {R"(tostring(["a"]))", kInvalidArgument, R"(Invalid value for "v" parameter: cannot convert tuple to string.)"},
      {"tonumber(true)", kInvalidArgument, R"(Invalid value for "v" parameter: cannot convert bool to number.)"},
      {"tobool(1)", kInvalidArgument, R"(Invalid value for "v" parameter: cannot convert number to bool.)"},
      {R"(tolist(["a", [1]]))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert tuple to list of any single type.)"},
      {R"(tomap({a = 1, b = [1]}))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert object to map of any single type.)"},
      {R"(tolist("a"))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert string to list of any single type.)"},
      {R"(tonumber("abc"))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert "abc" to number; given string must be a decimal representation of a number.)"},
      {R"(tobool("yes"))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert "yes" to bool; only the strings "true" or "false" are allowed.)"},
      {R"(tobool("True"))", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert "True" to bool; only the strings "true" or "false" are allowed.)"},
      {"tonumber(secret)", kInvalidArgument,
       R"(Invalid value for "v" parameter: cannot convert this sensitive string to number.)"},
  };
  CheckErrors(cases);
}

TEST(TerraformCollections, CoalesceIndexLengthLookupSum) {
  const ValueCase cases[] = {
      {R"(coalesce("a", "b"))", R"("a")"},
      {R"(coalesce("", "b"))", R"("b")"},
      {"coalesce(1, 2)", "1"},
      {R"(coalesce(1, "a"))", R"("1")", R"("string")"},
      {R"(coalesce(null, "", "c"))", R"("c")"},
      {R"(coalesce([], ["b"]))", "[]"},
      {R"(coalesce(unknown_string, "b"))", "(unknown string)"},
      {R"(coalesce("a", unknown_string))", R"("a")"},
      {R"(index(["a", "b", "c"], "b"))", "1"},
      {R"(index(["a", unknown_string, "c"], "c"))", "(unknown number)"},
      {R"(index(secret_list, "b"))", "1", nullptr, true},
      {"length([])", "0"},
      {R"(length(["a", "b"]))", "2"},
      {R"(length({a = 1, b = "x"}))", "2"},
      {R"(length("héllo"))", "5"},
      {R"(length("🏳️‍🌈x"))", "2"},
      {"length(dyn)", "(unknown number)"},
      {"length(unknown_list)", "(unknown number)"},
      {"length(secret_list)", "2", nullptr, true},
      {"length(nested_secret)", "2"},
      {R"(lookup({a = "ay", b = "bee"}, "a", "what?"))", R"("ay")"},
      {R"(lookup({a = "ay", b = "bee"}, "c", "what?"))", R"("what?")"},
      {R"(lookup({a = "ay", b = 1}, "c", true))", "true", R"("bool")"},
      {R"(lookup(tomap({a = 1}), "b", null))", "null", R"("number")"},
      {R"(lookup(tomap({a = "x"}), "a"))", R"("x")"},
      {R"(lookup(secret_map, "a"))", R"("x")", nullptr, true},
      {R"(lookup({a = 1}, unknown_string, 2))", "(unknown dynamic)"},
      {"sum([10, 13, 6, 4.5])", "33.5"},
      {"sum(toset([1, 2, 2]))", "3"},
      {R"(sum([1, "2"]))", "3"},
      {"sum([1, unknown_number])", "(unknown number)"},
  };
  CheckValues(cases);
}

TEST(TerraformCollections, CoalesceIndexLengthLookupSumErrors) {
  const ErrorCase cases[] = {
      {R"(coalesce(["a"], "b"))", kCallError,
       R"(Call to function "coalesce" failed: all arguments must have the same type.)"},
      {"coalesce()", kCallError, R"(Call to function "coalesce" failed: all arguments must have the same type.)"},
      {R"(coalesce(null, ""))", kCallError,
       R"(Call to function "coalesce" failed: no non-null, non-empty-string arguments.)"},
      {R"(index(toset(["a"]), "a"))", kCallError, R"(Call to function "index" failed: argument must be a list or tuple.)"},
      {R"(index([], "a"))", kCallError, R"(Call to function "index" failed: cannot search an empty list.)"},
      {R"(index([1, 2], "2"))", kCallError, R"(Call to function "index" failed: item not found.)"},
      {"length(1)", kCallError,
       R"(Call to function "length" failed: argument must be a string, a collection type, or a structural type.)"},
      {"length(null)", kInvalidArgument, R"(Invalid value for "value" parameter: argument must not be null.)"},
      {R"(lookup({a = 1}))", "Not enough function arguments",
       R"(Function "lookup" expects at least 2 argument(s). Missing value for "key".)"},
      {R"(lookup({a = 1}, "a", 1, 2))", kCallError,
       R"(Call to function "lookup" failed: lookup() takes two or three arguments, got 4.)"},
      {R"(lookup({a = 1}, "b"))", kInvalidArgument,
       R"(Invalid value for "inputMap" parameter: the given object has no attribute "b".)"},
      {R"(lookup(tomap({a = 1}), "b", [1]))", kInvalidArgument,
       R"(Invalid value for "default" parameter: the default value must have the same type as the map elements.)"},
      {R"(lookup("a", "b"))", kInvalidArgument,
       R"(Invalid value for "inputMap" parameter: lookup() requires a map as the first argument.)"},
      {R"(lookup(tomap({a = "x"}), "b"))", kCallError, R"(Call to function "lookup" failed: lookup failed to find 'b'.)"},
      {"sum(1)", kInvalidArgument, R"(Invalid value for "list" parameter: cannot sum noniterable.)"},
      {"sum([])", kInvalidArgument, R"(Invalid value for "list" parameter: cannot sum an empty list.)"},
      {"sum({a = 1})", kInvalidArgument,
       R"(Invalid value for "list" parameter: argument must be list, set, or tuple. Received object.)"},
      {"sum(tomap({a = 1}))", kInvalidArgument,
       R"(Invalid value for "list" parameter: argument must be list, set, or tuple. Received map of number.)"},
      {"sum([1, null])", kInvalidArgument,
       R"(Invalid value for "list" parameter: argument must be list, set, or tuple of number values.)"},
      {R"(sum([1, "x"]))", kInvalidArgument,
       R"(Invalid value for "list" parameter: argument must be list, set, or tuple of number values.)"},
      {R"(sum(["1", 2]))", kCallError,
       R"(Call to function "sum" failed: panic in function implementation: type mismatch: want number but value 0 is string)" "\n."},
      {"sum([1/0, -1/0])", kCallError, R"(Call to function "sum" failed: can't compute sum of opposing infinities.)"},
  };
  CheckErrors(cases);
}

TEST(TerraformCollections, AllTrueAnyTrueStopAtTheFirstDecidingElement) {
  const ValueCase cases[] = {
      {"alltrue([true, true])", "true"},
      {"alltrue([])", "true"},
      {R"(alltrue(["true", true]))", "true"},
      {"alltrue([true, null])", "false"},
      {"alltrue([false, unknown_bool])", "false"},
      {"alltrue([unknown_bool, false])", "(unknown bool)"},
      {"anytrue([false, true])", "true"},
      {"anytrue([])", "false"},
      {"anytrue([null, false])", "false"},
      {"anytrue([unknown_bool, true])", "true"},
      {"anytrue([unknown_bool, false])", "(unknown bool)"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(alltrue("x"))", kInvalidArgument, R"(Invalid value for "list" parameter: list of bool required.)"},
  };
  CheckErrors(errors);
}

TEST(TerraformCollections, MatchkeysOneTranspose) {
  const ValueCase cases[] = {
      {R"(matchkeys(["i-123", "i-abc", "i-def"], ["us-west", "us-east", "us-east"], ["us-east"]))",
       R"(["i-abc", "i-def"])", R"(["list","string"])"},
      {R"(matchkeys(["a", "b"], [1, 2], [2, 3]))", R"(["b"])"},
      {R"(matchkeys(["a", "b"], [1, 2], []))", "[]"},
      {R"(matchkeys(["a", "b"], ["x", "y"], ["z"]))", "[]"},
      {R"(matchkeys(["a", "b"], [unknown_string, "y"], ["y"]))", "(unknown list of string)"},
      {"one([])", "null", R"("dynamic")"},
      {R"(one(["hello"]))", R"("hello")"},
      {R"(one(tolist([])))", "null", R"("dynamic")"},
      {R"(one(toset(["a", "a"])))", R"("a")"},
      {R"(one(toset([unknown_string, "a"])))", "(unknown string)"},
      {R"(transpose({a = ["1", "2"], b = ["2", "3"]}))", R"({"1" = ["a"], "2" = ["a", "b"], "3" = ["b"]})",
       R"(["map",["list","string"]])"},
      {R"(transpose({b = ["1"], a = ["1", "1"]}))", R"({"1" = ["a", "a", "b"]})"},
      {"transpose({a = []})", "{}", R"(["map",["list","string"]])"},
      {R"(transpose({a = [unknown_string]}))", "(unknown map of list of string)"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(matchkeys(["a"], ["x", "y"], ["x"]))", kCallError,
       R"(Call to function "matchkeys" failed: length of keys and values should be equal.)"},
      {R"(matchkeys(["a"], [["x"]], ["x"]))", kCallError,
       R"(Call to function "matchkeys" failed: keys and searchset must be of the same type.)"},
      {R"(one(["a", "b"]))", kInvalidArgument,
       R"(Invalid value for "list" parameter: must be a list, set, or tuple value with either zero or one elements.)"},
      {R"(one("a"))", kInvalidArgument,
       R"(Invalid value for "list" parameter: must be a list, set, or tuple value with either zero or one elements.)"},
      {R"(transpose({a = "x"}))", kInvalidArgument,
       R"(Invalid value for "values" parameter: element "a": list of string required.)"},
      {R"(transpose({a = [null]}))", kCallError,
       R"(Call to function "transpose" failed: panic in function implementation: value is null)" "\n."},
  };
  CheckErrors(errors);
}

TEST(TerraformReplace, PlainAndRegexForms) {
  const ValueCase cases[] = {
      {R"(replace("1 + 2 + 3", "+", "-"))", R"("1 - 2 - 3")"},
      {R"(replace("aaa", "aa", "b"))", R"("ba")"},
      {R"(replace("/", "/", "x"))", R"("x")"},
      {R"(replace("abc", "", "-"))", R"("-a-b-c-")"},
      {R"(replace("héllo", "", "."))", R"(".h.é.l.l.o.")"},
      {R"(replace("hello world", "/w.*d/", "everybody"))", R"("hello everybody")"},
      {R"(replace("hello", "/(l+)/", "[$1]"))", R"("he[ll]o")"},
      {R"(replace("hello", "/(?P<ls>l+)/", "<$ls|$${ls}>"))", R"("he<ll|ll>o")"},
      // "$1x" names a group "1x", which does not exist, so it expands to nothing.
      {R"(replace("hello", "/(l+)/", "$1x"))", R"("heo")"},
      {R"(replace("a.b", "/\\./", "$$"))", R"("a$b")"},
      {R"(replace("ab", "/x*/", "-"))", R"("-a-b-")"},
      {R"(replace("abc", "/b*/", "X"))", R"("XaXcX")"},
      {R"(replace("abc", "/^/", ">"))", R"(">abc")"},
      {R"(replace("a$", "/\\$/", "$${"))", R"("a${")"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(replace("a", "/[/", "b"))", kCallError,
       "Call to function \"replace\" failed: error parsing regexp: missing closing ]: `[`."},
      {R"(replace("a", "/(?<x>a)/", "b"))", kCallError,
       "Call to function \"replace\" failed: error parsing regexp: invalid or unsupported Perl syntax: `(?<`."},
  };
  CheckErrors(errors);
}

TEST(TerraformOlderLibrary, FormatFlattenConcatSetproductCsvdecodeBehaveAsTheOlderVersions) {
  const ValueCase cases[] = {
      // An argument of unknown type leaves even the result type unknown.
      {R"(format("%v", dyn))", "(unknown dynamic)", R"("dynamic")"},
      {R"(format("%s", unknown_string))", "(unknown string)", R"("string")"},
      {R"(format("%v", null))", R"("null")"},
      {R"(flatten([["a", "b"], [], ["c"]]))", R"(["a", "b", "c"])"},
      {R"(flatten([null, ["a"]]))", R"([null, "a"])"},
      {R"(concat(tolist(["a"]), tolist(["b"])))", R"(["a", "b"])", R"(["list","string"])"},
      {R"(concat(secret_list, tolist(["c"])))", R"(["a", "b", "c"])", nullptr, true},
      {R"(setproduct(["a"], secret_list))", R"([["a", "a"], ["a", "b"]])", nullptr, true},
      // With a length not known yet the result is unknown and, unlike later versions, not sensitive.
      {R"(setproduct(unknown_list, secret_list))", "(unknown list of tuple)", nullptr, false},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {R"(flatten([["a"], true ? null : ["b"]]))", kCallError,
       "Call to function \"flatten\" failed: panic in function implementation: can't use ElementIterator on null value\n."},
      {R"(concat(secret_list, ["c"]))", kCallError,
       "Call to function \"concat\" failed: panic in function implementation: value is marked, so must be unmarked first\n."},
      {R"(csvdecode("a,b\n1"))", kCallError,
       R"(Call to function "csvdecode" failed: record on line 2: wrong number of fields.)"},
      {R"(csvdecode(""))", kCallError, R"(Call to function "csvdecode" failed: missing header line.)"},
  };
  CheckErrors(errors);
}

TEST(TerraformRounding, CeilAndFloorGoThroughMachineFloatsAndIntegers) {
  const ValueCase cases[] = {
      {"ceil(5)", "5"},
      {"ceil(5.1)", "6"},
      {"ceil(-1.2)", "-1"},
      {"floor(4.9)", "4"},
      {"floor(-1.5)", "-2"},
      {"floor(1.9999999999999999999)", "2"},
      {"ceil(1e30)", "-9223372036854775808"},
      {"floor(-1e30)", "-9223372036854775808"},
      {"ceil(1/0)", "+Inf"},
      {"floor(-1/0)", "-Inf"},
  };
  CheckValues(cases);
  const ErrorCase errors[] = {
      {"ceil(1e400)", kCallError,
       "Call to function \"ceil\" failed: value must be between "
       "-179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514"
       "382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222"
       "948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000 and "
       "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514"
       "382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222"
       "948165808559332123348274797826204144723168738177180919299881250404026184124858368.000000 inclusive."},
  };
  CheckErrors(errors);
}

}  // namespace
}  // namespace cw::hclfuncs::testing
