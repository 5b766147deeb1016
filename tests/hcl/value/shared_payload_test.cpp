// Values built from copies of themselves: sixty levels of [x, x] are small in
// memory but expand to 2^60 leaves. Every operation here must look at each
// shared payload once; one that walks the expansion never finishes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hcl/value/convert.h"
#include "hcl/value/operations.h"
#include "hcl/value/plain.h"
#include "hcl/value/value.h"

namespace cw::hcl {
namespace {

// Sixty levels of doubling give 2^60 leaves, far too many to visit one by one.
constexpr int kLevels = 60;

using Pair = std::function<Value(const Value&)>;

// Each builder puts the same input x in both slots. One payload is reachable twice from the
// result.
const Pair kList = [](const Value& x) { return Value::ListVal({x, x}); };
const Pair kTuple = [](const Value& x) { return Value::TupleVal({x, x}); };
const Pair kObject = [](const Value& x) { return Value::ObjectVal({{"a", x}, {"b", x}}); };

Value doubled(Value leaf, const Pair& pair, int levels = kLevels) {
  // For example, a one-element list doubled 60 times with kList is 61 lists deep.
  for (int i = 0; i < levels; ++i) leaf = pair(leaf);
  return leaf;
}

std::string answer(const Value& eq) {
  // Unknown is checked first, before AsBool reads the result.
  if (!eq.IsKnown()) return "unknown";
  return eq.AsBool() ? "true" : "false";
}

TEST(SharedPayloads, EqualityLooksAtEachSharedElementOnce) {
  const Value one = Value::NumberIntVal(1);
  const Value numbers = doubled(Value::ListVal({one}), kList);
  const Value nulls = doubled(Value::ListVal({Value::Null(Type::Number())}), kList);
  const Value tuples = doubled(Value::TupleVal({one, Value::StringVal("s")}), kTuple);
  const Value objects = doubled(one, kObject);
  const Value settled = doubled(Value::TupleVal({one, Value::Unknown(Type::Number())}), kTuple);
  const Value unsettled = doubled(Value::TupleVal({one, Value::DynamicVal()}), kTuple);
  const Value lateUnknown = doubled(Value::TupleVal({one, Value::StringVal("s")}), kTuple);
  const Value withUnknownAtEnd = Value::TupleVal({lateUnknown, Value::Unknown(Type::Number())});
  const Value withDifferenceAtEnd = Value::TupleVal({lateUnknown, Value::NumberIntVal(2)});
  struct Case {
    const char* name;
    Value a, b;
    const char* want;
  } cases[] = {
      {"list with itself", numbers, numbers, "true"},
      {"list with a list of itself", numbers, Value::ListVal({numbers}), "false"},
      {"lists built apart, equal", numbers, doubled(Value::ListVal({one}), kList), "true"},
      {"lists built apart, leaves differ", numbers, doubled(Value::ListVal({Value::NumberIntVal(2)}), kList),
       "false"},
      {"lists built apart, unknown leaf", numbers, doubled(Value::ListVal({Value::Unknown(Type::Number())}), kList),
       "unknown"},
      {"nulls inside, with itself", nulls, nulls, "true"},
      {"tuple with itself", tuples, tuples, "true"},
      {"tuple with a tuple of itself", tuples, Value::TupleVal({tuples}), "false"},
      {"object with itself", objects, objects, "true"},
      {"settled unknown inside, with itself", settled, settled, "unknown"},
      {"unsettled unknown inside, with itself", unsettled, unsettled, "unknown"},
      // Shapes that can never match decide even with an unsettled unknown inside.
      {"unsettled unknown inside, with a tuple of itself", unsettled, Value::TupleVal({unsettled}), "false"},
      {"unknown after a shared prefix", withUnknownAtEnd,
       Value::TupleVal({lateUnknown, Value::NumberIntVal(3)}), "unknown"},
      {"difference after a shared prefix", withDifferenceAtEnd,
       Value::TupleVal({lateUnknown, Value::NumberIntVal(3)}), "false"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(Equals(c.a, c.b)), c.want) << c.name;
    // Swapping the operands must give the same answer.
    EXPECT_EQ(answer(Equals(c.b, c.a)), c.want) << c.name << " (swapped)";
  }
}

TEST(SharedPayloads, EqualityKeepsTheMarksOfSharedElements) {
  const Value x = doubled(Value::ListVal({Value::NumberIntVal(1).WithMarks(Marks::Sensitive())}), kList);
  const Value eq = Equals(x, x);
  EXPECT_EQ(answer(eq), "true");
  // The mark on the shared leaf reaches the result of the comparison.
  EXPECT_TRUE(eq.IsSensitive());
}

TEST(SharedPayloads, IdentityAndSetOrderCompareASharedPayloadOnce) {
  const Value x = doubled(Value::ListVal({Value::NumberIntVal(1)}), kList);
  const Value y = doubled(Value::ListVal({Value::NumberIntVal(2)}), kList);
  EXPECT_TRUE(x.RawEquals(x));
  // RawEquals also compares marks, so a marked copy differs from the original.
  EXPECT_FALSE(x.RawEquals(x.WithMarks(Marks::Sensitive())));
  // x appears twice, so the set keeps two elements.
  EXPECT_EQ(Value::SetVal({x, y, x}).Length(), 2u);
}

TEST(SharedPayloads, DeepUnmarkRebuildsEachSharedPayloadOnce) {
  const Value x = doubled(Value::ListVal({Value::NumberIntVal(1).WithMarks(Marks::Sensitive())}), kList);
  const Value u = x.UnmarkedDeep();
  EXPECT_TRUE(u.DeepMarks().empty());
  // The halves are still one payload: comparing them does not walk 2^59 leaves.
  EXPECT_TRUE(u.Elements()[0].RawEquals(u.Elements()[1]));
}

TEST(SharedPayloads, ConversionConvertsEachSharedPayloadOnce) {
  const Value x =
      doubled(Value::ListVal({Value::NumberIntVal(7).WithMarks(Marks::Sensitive()), Value::Null(Type::Number())}),
              kList);
  Type want = Type::List(Type::String());
  // 61 list levels in all, matching x: its innermost two-element list plus 60 doublings.
  for (int i = 0; i < kLevels; ++i) want = Type::List(want);

  auto r = Convert(x, want);
  ASSERT_TRUE(r.ok()) << r.error().message;
  const Value& out = r.value();
  EXPECT_TRUE(out.type() == want);
  EXPECT_TRUE(out.DeepMarks().IsSensitive());
  EXPECT_TRUE(out.Elements()[0].RawEquals(out.Elements()[1]));
  Value leaf = out;
  // Sixty steps through the second half reach the innermost list, which was [7, null] before
  // conversion.
  for (int i = 0; i < kLevels; ++i) leaf = leaf.Elements()[1];
  // The number 7 becomes the string "7" and keeps its mark. The null stays null.
  EXPECT_EQ(leaf.Elements()[0].AsString(), "7");
  EXPECT_TRUE(leaf.Elements()[0].IsSensitive());
  EXPECT_TRUE(leaf.Elements()[1].IsNull());

  // A failure deep inside is still found and reported.
  const Value words = doubled(Value::ListVal({Value::StringVal("seven")}), kList);
  Type numbers = Type::List(Type::Number());
  for (int i = 0; i < kLevels; ++i) numbers = Type::List(numbers);
  auto bad = Convert(words, numbers);
  ASSERT_FALSE(bad.ok());
  // Only the innermost "seven" fails. Reaching it must not mean walking every copy.
  EXPECT_EQ(bad.error().message, "a number is required");
}

// Types and values built twice apart share nothing between the two builds,
// but each is made of copies of itself: the walks over a pair of them must
// remember pairs of shared parts.
Type doubledType(Type leaf, int levels = kLevels) {
  // Both attributes take the same leaf type. Equal types built in separate calls share no parts.
  for (int i = 0; i < levels; ++i) leaf = Type::Object({{"a", leaf}, {"b", leaf}});
  return leaf;
}

TEST(SharedPayloads, TypesBuiltApartAreComparedAndUnifiedOncePerPart) {
  const Type numbers = doubledType(Type::Number());
  const Type strings = doubledType(Type::String());
  EXPECT_TRUE(numbers == doubledType(Type::Number()));
  EXPECT_FALSE(numbers == strings);
  EXPECT_FALSE(numbers == doubledType(Type::Number(), kLevels - 1));

  // Conversion is not symmetric here. With the third argument true, numbers to strings is accepted
  // but strings to numbers is not. Without it, strings to numbers is accepted. Bool leaves never
  // accept numbers.
  EXPECT_TRUE(CanConvert(numbers, strings, true));
  EXPECT_FALSE(CanConvert(strings, numbers, true));
  EXPECT_TRUE(CanConvert(strings, numbers));
  EXPECT_FALSE(CanConvert(numbers, doubledType(Type::Bool())));

  const Type pair[2] = {numbers, strings};
  auto u = UnifyUnsafe(pair);
  ASSERT_TRUE(u.has_value());
  // Unifying number leaves with string leaves gives the string type throughout.
  EXPECT_TRUE(*u == strings);
  const Type clash[2] = {numbers, doubledType(Type::Bool())};
  EXPECT_FALSE(UnifyUnsafe(clash).has_value());

  // A null of no type takes the wanted type without its optional markers.
  const Type withOptional = doubledType(Type::ObjectWithOptional({{"o", Type::Number()}}, {"o"}));
  auto null = Convert(Value::Null(Type::Dynamic()), withOptional);
  ASSERT_TRUE(null.ok());
  // The result has the same nesting as the wanted type, with "o" no longer optional.
  EXPECT_TRUE(null->type() == doubledType(Type::Object({{"o", Type::Number()}})));
}

TEST(SharedPayloads, ValuesBuiltApartAreOrderedHashedAndReplacedOncePerPayload) {
  const Value x = doubled(Value::NumberIntVal(1), kObject);
  const Value y = doubled(Value::NumberIntVal(1), kObject);
  const Value z = doubled(Value::NumberIntVal(2), kObject);
  EXPECT_TRUE(x.RawEquals(y));
  // x and y are built apart but hold equal leaves, so they must be raw-equal and hash alike.
  EXPECT_EQ(x.Hash(), y.Hash());
  const Value set = Value::SetVal({z, x, y});
  ASSERT_EQ(set.Length(), 2u);
  // The set merges x and y into one element. Its first element is the one with leaf 1, not z with
  // leaf 2.
  EXPECT_TRUE(set.Elements()[0].RawEquals(x));

  // With an unknown of no type inside, only the shapes are compared.
  EXPECT_EQ(answer(Equals(doubled(Value::DynamicVal(), kObject), x)), "unknown");
  // Unknown leaves of no type can still fail on shape: an object against a one-element tuple is
  // false.
  EXPECT_EQ(answer(Equals(doubled(Value::DynamicVal(), kObject), Value::TupleVal({x}))), "false");

  const Value unknowns = doubled(Value::Unknown(Type::Number()), kObject);
  const Value replaced = ReplaceUnknownsDeep(unknowns, Value::StringVal(""));
  EXPECT_TRUE(replaced.IsWhollyKnown());
  // Every unknown leaf is replaced by the empty string. The result equals the same shape built
  // from string leaves.
  EXPECT_TRUE(replaced.RawEquals(doubled(Value::StringVal(""), kObject)));
}

}  // namespace
}  // namespace cw::hcl
