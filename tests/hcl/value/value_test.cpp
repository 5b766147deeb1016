// Unit tests for what the reference goldens cannot show: sharing, marks, set order,
// number text at the extremes, NFC, JSON and plain-data round trips, indexing errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/value/convert.h"
#include "hcl/value/json.h"
#include "hcl/value/operations.h"
#include "hcl/value/plain.h"
#include "hcl/value/value.h"

namespace cw::hcl {
namespace {

// Dereferences the parse result without a check, so it may only be given text that Number::Parse
// accepts; the NumberParse test below lists which forms those are.
Value num(const char* text) { return Value::NumberVal(*Number::Parse(text)); }
// Strings are normalised when the value is made (see ValueStrings), so the stored text can differ
// from the bytes passed in.
Value str(const char* s) { return Value::StringVal(s); }

// Folds success and failure into one string so that table rows can compare either case against one
// expected text. A failure reads as "error: " followed by the message, for example "error: value
// has marks, so it cannot be serialized".
std::string json(const Value& v) {
  auto r = MarshalJSON(v);
  return r.ok() ? *r : "error: " + r.error().message;
}

// One mark set shared by every marks test; results are checked with IsSensitive rather than by
// comparing mark sets.
const Marks kSensitive = Marks::Sensitive();

// ---- Sharing ----------------------------------------------------------------

TEST(ValueSharing, CopiesShareElementsAndStrings) {
  // A thousand elements make the element buffer large enough that a per-copy duplicate could not
  // go unnoticed.
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i) items.push_back(Value::NumberIntVal(i));
  const Value list = Value::ListVal(std::move(items));
  const Value copy = list;  // NOLINT: the copy is the point
  // Equal data() pointers show that copying a Value copies a handle to the same element buffer,
  // not the elements themselves.
  EXPECT_EQ(list.Elements().data(), copy.Elements().data());
  // The string is made long enough to rule out an inline small-string buffer, so equal data()
  // pointers can only mean the heap payload is shared.
  const Value s = str("a long string that would not fit any small-string buffer at all");
  const Value s2 = s;
  EXPECT_EQ(s.AsString().data(), s2.AsString().data());
  // Marking a copy leaves the original unmarked and still shares the payload.
  const Value marked = list.WithMarks(kSensitive);
  EXPECT_FALSE(list.IsMarked());
  EXPECT_EQ(marked.Elements().data(), list.Elements().data());
}

// The target type is the type the list already has, so the conversion is an identity.
TEST(ValueSharing, IdentityConversionReturnsSamePayload) {
  const Value list = Value::ListVal({str("a"), str("b")});
  auto converted = Convert(list, Type::List(Type::String()));
  ASSERT_TRUE(converted.ok());
  // An identity conversion must hand back the same element buffer, not a rebuilt list.
  EXPECT_EQ(converted->Elements().data(), list.Elements().data());
}

TEST(ValueSharing, EntryKeysShareTheEntriesAndOutliveTheirCollection) {
  // Declared outside the inner scope so that it outlives the object it is taken from.
  Value key;
  {
    // Entries come out ordered by name, not by the order given. Index 0 is therefore the long "a
    // ..." key and index 1 is "zeta", because 'a' sorts before 'z'.
    const Value obj = Value::ObjectVal({{"zeta", num("1")}, {"a key long enough to need the heap", num("2")}});
    key = obj.EntryKey(0);
    // Pointer equality shows that EntryKey refers into the object's own entry storage instead of
    // copying the name.
    EXPECT_EQ(key.AsString().data(), obj.Entries()[0].first.data());
    EXPECT_TRUE(key.RawEquals(str("a key long enough to need the heap")));
    // The key must hash like an independently built string holding the same text, so the two can
    // stand in for each other in hashed lookups.
    EXPECT_EQ(key.Hash(), str("a key long enough to need the heap").Hash());
    // An index past the two entries gives a null Value rather than an error.
    EXPECT_TRUE(obj.EntryKey(2).IsNull());
  }
  // The key keeps the entries it points into alive.
  EXPECT_EQ(key.AsString(), "a key long enough to need the heap");
  // Only known objects and maps have entry keys. A list, or an unknown map whose entries are not
  // known, gives null.
  EXPECT_TRUE(Value::ListVal({str("a")}).EntryKey(0).IsNull());
  EXPECT_TRUE(Value::Unknown(Type::Map(Type::String())).EntryKey(0).IsNull());
}

TEST(ValueSharing, SmallIntegersNeedNoHeap) {
  // Integers below 2^53 are inline: equal values of any precision compare
  // equal and hash alike, and arithmetic on them stays exact.
  const Value a = Value::NumberIntVal(9007199254740991);
  // The same integer reaches the value through text parsing instead of the integer constructor,
  // and it must still compare and hash alike.
  const Value b = num("9007199254740991");
  EXPECT_TRUE(Equals(a, b).AsBool());
  EXPECT_EQ(a.Hash(), b.Hash());
  // 2^53 - 1 + 2 = 9007199254740993. A double cannot hold this value and would round it to ...992,
  // so getting the exact text shows that the sum stays exact past 2^53.
  EXPECT_EQ(json(*Add(a, Value::NumberIntVal(2))), "9007199254740993");
}

// ---- Marks ------------------------------------------------------------------

TEST(ValueMarks, PropagateThroughOperations) {
  // The marked operand is placed on the left, on the right or inside a container across the rows
  // below, so that propagation is checked from each position.
  const Value secret = num("5").WithMarks(kSensitive);
  const Value plain = num("2");
  // Pairs a label with each result so that a failing row names its operation.
  struct Op {
    const char* name;
    ValueResult result;
  };
  // The last three rows put the mark on the container rather than on the element. The element,
  // attribute or length taken from a marked collection must inherit the mark.
  const std::vector<Op> ops = {
      {"add", Add(secret, plain)},
      {"modulo", Modulo(plain, secret)},
      {"negate", Negate(secret)},
      {"less", LessThan(plain, secret)},
      {"equals", Equals(secret, plain)},
      {"convert", Convert(secret, Type::String())},
      {"index", Index(Value::TupleVal({secret}), Value::NumberIntVal(0))},
      {"index of marked list", Index(Value::ListVal({plain}).WithMarks(kSensitive), Value::NumberIntVal(0))},
      {"getattr of marked object", GetAttr(Value::ObjectVal({{"a", plain}}).WithMarks(kSensitive), "a")},
      {"length of marked list", Length(Value::ListVal({plain}).WithMarks(kSensitive))},
  };
  for (const auto& op : ops) {
    // ASSERT stops the row before the next line dereferences a failed result.
    ASSERT_TRUE(op.result.ok()) << op.name;
    EXPECT_TRUE(op.result->IsSensitive()) << op.name;
  }
  // Control case: with no mark on either operand, the result carries none.
  EXPECT_FALSE(Add(plain, plain)->IsMarked());
}

TEST(ValueMarks, NestedMarksAreFoundAndRemoved) {
  // The only mark sits two levels down, on a string inside the list under "a".
  const Value obj = Value::ObjectVal({{"a", Value::ListVal({str("x").WithMarks(kSensitive)})}, {"b", str("y")}});
  // IsMarked looks only at the top level, while DeepMarks gathers marks from every nested value.
  EXPECT_FALSE(obj.IsMarked());
  EXPECT_TRUE(obj.DeepMarks().IsSensitive());
  // Equality looks inside, so it reveals something about the secret: marked.
  EXPECT_TRUE(Equals(obj, obj).IsSensitive());
  EXPECT_FALSE(obj.UnmarkedDeep().DeepMarks().IsSensitive());
  // Serialization refuses a nested mark too, not just one on the top-level value.
  EXPECT_EQ(json(obj), "error: value has marks, so it cannot be serialized");
  // After UnmarkedDeep the same object serializes. Its keys appear sorted and the nested list is
  // intact.
  EXPECT_EQ(json(obj.UnmarkedDeep()), R"({"a":["x"],"b":"y"})");
}

TEST(ValueMarks, ConversionKeepsElementMarksAndSetsCollectThem) {
  // Only the first element is marked, so the conversions below can be checked for marks that stay
  // per element.
  const Value tuple = Value::TupleVal({num("1").WithMarks(kSensitive), num("2")});
  // Each element is converted on its own (number to string), and its own mark travels with it. The
  // unmarked sibling stays unmarked.
  auto list = Convert(tuple, Type::List(Type::String()));
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(list->Elements()[0].IsSensitive());
  EXPECT_FALSE(list->Elements()[1].IsMarked());
  // Set elements cannot carry marks: they move to the set.
  auto set = Convert(tuple, Type::Set(Type::Number()));
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->IsSensitive());
  // Checks every element, not just the one that was marked.
  for (const auto& e : set->Elements()) EXPECT_FALSE(e.IsMarked());
}

// ---- Sets -------------------------------------------------------------------

TEST(ValueSets, OrderAndDeduplication) {
  struct Row {
    const char* name;
    Value set;
    // The expected JSON text of the set, which also fixes the order of its elements.
    const char* want;
  };
  // Numbers order by value, so 10 follows 9. Strings order by raw bytes, so "B" precedes "a", and
  // "é" comes last because its first UTF-8 byte is above any ASCII byte. An integer, a parsed
  // "1.0" and a double 1.0 are one element.
  const std::vector<Row> rows = {
      {"numbers numerically, not as text",
       Value::SetVal({num("10"), num("9"), num("-1"), num("1.5"), num("100")}), "[-1,1.5,9,10,100]"},
      {"equal numbers of different precision collapse",
       Value::SetVal({Value::NumberIntVal(1), num("1.0"), Value::NumberFloatVal(1.0)}), "[1]"},
      {"strings by bytes", Value::SetVal({str("b"), str("B"), str("a"), str(""), str("é"), str("z")}),
       R"(["","B","a","b","z","é"])"},
      {"strings compared after NFC", Value::SetVal({str("e\xcc\x81"), str("\xc3\xa9")}), R"(["é"])"},
      {"false before true", Value::SetVal({Value::True(), Value::False(), Value::True()}), "[false,true]"},
      {"lists deduplicated", Value::SetVal({Value::ListVal({num("1")}), Value::ListVal({num("1")})}), "[[1]]"},
  };
  for (const auto& r : rows) EXPECT_EQ(json(r.set), r.want) << r.name;
}

TEST(ValueSets, UnknownElementsStayDistinctAndLengthIsUnknown) {
  // The two unknowns of the same type are kept as two elements rather than merged.
  const Value set = Value::SetVal({Value::Unknown(Type::String()), Value::Unknown(Type::String()), str("a")});
  // The member Length counts the stored elements (3), while the Length operation gives an unknown
  // number, since the set's final size is not settled.
  EXPECT_EQ(set.Length(), 3u);
  EXPECT_FALSE(Length(set)->IsKnown());
  EXPECT_FALSE(set.IsWhollyKnown());
  // The set itself is known; only IsWhollyKnown looks inside it for unknown elements.
  EXPECT_TRUE(set.IsKnown());
}

// ---- Numbers ----------------------------------------------------------------

TEST(NumberText, ExtremesAndSpecialValues) {
  struct Row {
    const char* name;
    Number n;
    const char* want;
  };
  // Unchecked dereference, as in num, so every text passed here must parse.
  auto parsed = [](const char* s) { return *Number::Parse(s); };
  // Negative zero keeps its sign, and infinities print with an explicit sign. Large and tiny
  // magnitudes print in full positional form without an exponent. Doubles round at 53 bits, so
  // 2^200 shows 17 significant digits and then zeros. The 64-bit division 1/3 stops at 20 digits
  // with the last one rounded up to 4.
  const std::vector<Row> rows = {
      {"zero", Number(), "0"},
      {"negative zero", parsed("-0"), "-0"},
      {"positive infinity", Number::Infinity(), "+Inf"},
      {"negative infinity", Number::Infinity(true), "-Inf"},
      {"no exponent for large", parsed("1e30"), "1000000000000000000000000000000"},
      {"no exponent for tiny", parsed("1e-30"), "0.000000000000000000000000000001"},
      {"shortest at 512 bits", *parsed("0.1").Add(parsed("0.2")), "0.3"},
      {"int64 extreme", Number::FromInt64(INT64_MIN), "-9223372036854775808"},
      {"uint64 extreme", Number::FromUint64(UINT64_MAX), "18446744073709551615"},
      {"double keeps 53 bits", Number::FromDouble(0.1), "0.1"},
      {"double 2^200 rounds at 53 bits", Number::FromDouble(1606938044258990275541962092341162602522202993782792835301376.0),
       "1606938044258990300000000000000000000000000000000000000000000"},
      {"64-bit division rounds at 64 bits", *Number::FromInt64(1).Divide(Number::FromInt64(3)), "0.33333333333333333334"},
      {"2^512 exact", parsed("13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427690031858186486050853753882811946569946433649006084096"),
       "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427690031858186486050853753882811946569946433649006084096"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.n.ToString(), r.want) << r.name;
  // Modulo by zero gives the dividend, even an infinite one; otherwise an
  // infinity in a modulo is an error (where the reference crashes for an
  // infinite dividend).
  EXPECT_EQ(Number::Infinity().Modulo(Number())->ToString(), "+Inf");
  // An infinite dividend with a nonzero divisor, or a finite dividend with an infinite divisor, is
  // reported as an error string rather than a value.
  EXPECT_EQ(Number::Infinity(true).Modulo(parsed("2")).error(), "can't use modulo with zero and infinity");
  EXPECT_EQ(parsed("2").Modulo(Number::Infinity()).error(), "can't use modulo with zero and infinity");
  // Exponent extremes must not overflow the representation.
  EXPECT_EQ(parsed("1e100000").ToString().size(), 100001u);
  // "0." followed by 99999 zeros and then "1", which is 2 + 99999 + 1 = 100002 characters.
  EXPECT_EQ(parsed("1e-100000").ToString().size(), 100002u);
  // Beyond hundreds of thousands of digits the text switches to a decimal exponent.
  EXPECT_EQ(parsed("1e99999999").ToString(), "1e99999999");
  // Negation keeps the exponent form and only adds the leading minus sign.
  EXPECT_EQ(parsed("1e99999999").Negate().ToString(), "-1e99999999");
}

TEST(NumberParse, AcceptsDecimalTextOnly) {
  // Accepted forms include an optional sign, leading zeros, a point with digits on only one side,
  // an exponent marker in either case, and "Inf" in any case with an optional sign.
  for (const char* ok : {"0", "-1", "+2", "1.", ".5", "1e3", "1E-3", "007", "Inf", "-inf"}) {
    EXPECT_TRUE(Number::Parse(ok).has_value()) << ok;
  }
  // Rejected forms include empty text, surrounding spaces, hex, digit separators, an exponent
  // without a mantissa or without digits, doubled signs, NaN, a bare point or sign, and the
  // spelled-out word "infinity".
  for (const char* bad : {"", " 1", "1 ", "0x10", "1_000", "e5", "1e", "--1", "NaN", ".", "+", "1e+", "infinity"}) {
    EXPECT_FALSE(Number::Parse(bad).has_value()) << bad;
  }
}

TEST(NumberConvert, IntegerExtraction) {
  struct Row {
    Value v;
    const char* error;  // nullptr: expect `want`
    int64_t want;
  };
  // INT64_MIN fits exactly, while 9223372036854775808 is one past INT64_MAX and so is out of
  // range. Fractions, unknowns, nulls and non-numbers each produce their own message.
  const std::vector<Row> rows = {
      {num("42"), nullptr, 42},
      {num("-9223372036854775808"), nullptr, INT64_MIN},
      {num("9223372036854775808"), "number out of range", 0},
      {num("1.5"), "number is not an integer", 0},
      {Value::Unknown(Type::Number()), "value is unknown", 0},
      {Value::Null(Type::Number()), "value is null", 0},
      {str("1"), "number required", 0},
  };
  for (const auto& r : rows) {
    auto got = ToInt64(r.v);
    if (r.error) {
      // DebugString in the failure message identifies which row failed.
      EXPECT_EQ(got.error(), r.error) << r.v.DebugString();
    } else {
      // ASSERT keeps *got from being read when extraction failed.
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, r.want);
    }
  }
}

// ---- Strings ----------------------------------------------------------------

TEST(ValueStrings, NormalisedToNfcAtCreation) {
  EXPECT_EQ(str("e\xcc\x81").AsString(), "\xc3\xa9");            // e + combining acute
  EXPECT_EQ(str("\xe2\x84\xab").AsString(), "\xc3\x85");          // Angstrom sign -> A ring
  EXPECT_EQ(str("\xff\xfe").AsString(), std::string("\xff\xfe"));  // invalid UTF-8 kept
  // The two byte spellings compare equal because both are stored in the same normalised form.
  EXPECT_TRUE(Equals(str("e\xcc\x81"), str("\xc3\xa9")).AsBool());
}

// ---- Operations -------------------------------------------------------------

TEST(ValueOperations, EqualityStates) {
  const Value unknown = Value::Unknown(Type::Number());
  struct Row {
    const char* name;
    Value a, b;
    const char* want;  // "true", "false" or "unknown"
  };
  // Nulls of different types are equal, and a type mismatch gives false rather than an error. A
  // length difference decides false ahead of any unknown. Objects compare attribute by attribute,
  // so a later known difference still gives false past an earlier unknown. Maps and lists yield
  // unknown as soon as they meet an unknown.
  const std::vector<Row> rows = {
      {"null equals null", Value::Null(Type::String()), Value::Null(Type::Number()), "true"},
      {"null vs value", Value::Null(Type::Number()), num("1"), "false"},
      {"different types", num("1"), str("1"), "false"},
      {"unknown operand", unknown, num("1"), "unknown"},
      {"unknown inside list", Value::ListVal({unknown}), Value::ListVal({num("1")}), "unknown"},
      {"different lengths decide before unknowns", Value::ListVal({unknown}), Value::ListVal({num("1"), num("2")}),
       "false"},
      {"objects element-wise", Value::ObjectVal({{"a", num("1")}}), Value::ObjectVal({{"a", num("1.0")}}), "true"},
      {"object difference beats an earlier unknown", Value::ObjectVal({{"a", unknown}, {"b", num("1")}}),
       Value::ObjectVal({{"a", num("1")}, {"b", num("2")}}), "false"},
      {"map stops at its first unknown", Value::MapVal({{"a", unknown}, {"b", num("1")}}),
       Value::MapVal({{"a", num("1")}, {"b", num("2")}}), "unknown"},
      {"list stops at its first unknown", Value::ListVal({unknown, num("1")}), Value::ListVal({num("1"), num("2")}),
       "unknown"},
      {"maps with other keys", Value::MapVal({{"a", num("1")}}), Value::MapVal({{"b", num("1")}}), "false"},
  };
  for (const auto& r : rows) {
    const Value e = Equals(r.a, r.b);
    // The unknown state is checked first because AsBool is only meaningful on a known result.
    const std::string got = !e.IsKnown() ? "unknown" : (e.AsBool() ? "true" : "false");
    EXPECT_EQ(got, r.want) << r.name;
  }
}

// Equality where an unknown's type is not settled (dynamic somewhere in it):
// such an unknown may still become a value of any type at that place, so a
// type mismatch there proves nothing and no element is compared; only shapes
// that can never match give false. Cases probed against the reference.
TEST(ValueOperations, EqualityWithUnknownsOfUnsettledType) {
  // Used as the fully unsettled unknown; it may still turn into a value of any type.
  const Value ud = Value::DynamicVal();
  const Value us = Value::Unknown(Type::String());
  const Value ul = Value::Unknown(Type::List(Type::String()));
  // These two have settled outer shapes but dynamic inside, so they still count as unsettled for
  // the rule in the comment above.
  const Value ulDyn = Value::Unknown(Type::List(Type::Dynamic()));
  const Value utDyn = Value::Unknown(Type::Tuple({Type::Number(), Type::Dynamic()}));
  // nul is a known null of dynamic type, and nuls is a typed null. Both settle their place, unlike
  // ud.
  const Value nul = Value::Null(Type::Dynamic());
  const Value nuls = Value::Null(Type::String());
  // Shorthands that keep the nested row literals readable.
  auto tup = [](std::vector<Value> v) { return Value::TupleVal(std::move(v)); };
  auto obj = [](std::vector<ValueEntry> v) { return Value::ObjectVal(std::move(v)); };
  const Value lstr = Value::ListVal({str("1"), str("2")});
  const Value lnum = Value::ListVal({num("1"), num("2")});
  struct Row {
    const char* name;
    Value a, b;
    const char* want;  // "true", "false" or "unknown"
  };
  // The contrast worth noticing is that an unsettled unknown gives unknown even when another
  // element differs, as in the second row. A settled-type unknown lets an earlier difference
  // decide false, as in the "earlier difference decides" row.
  const std::vector<Row> rows = {
      // Unknown of unsettled type inside a known value.
      {"tuple element, rest equal", tup({num("1"), ud}), tup({num("1"), num("2")}), "unknown"},
      {"tuple element, rest differs", tup({num("1"), ud}), tup({num("2"), num("2")}), "unknown"},
      {"on the right side", tup({num("2"), num("2")}), tup({num("1"), ud}), "unknown"},
      {"against another type there", tup({num("1"), ud}), tup({num("1"), str("x")}), "unknown"},
      {"other length", tup({num("1"), ud}), tup({num("1"), num("2"), num("3")}), "false"},
      {"settled element of another type", tup({num("1"), ud}), tup({str("1"), num("2")}), "false"},
      {"unknowns on both sides at other places", tup({ud, num("1")}), tup({num("1"), ud}), "false"},
      {"same places on both sides", tup({num("1"), ud}), tup({num("1"), ud}), "unknown"},
      {"object attribute", obj({{"a", ud}}), obj({{"a", num("1")}}), "unknown"},
      {"object attribute, other differs", obj({{"a", ud}, {"b", num("1")}}), obj({{"a", num("1")}, {"b", num("2")}}),
       "unknown"},
      {"object attribute, other of another type", obj({{"a", ud}, {"b", num("1")}}),
       obj({{"a", num("1")}, {"b", str("1")}}), "false"},
      {"object with other names", obj({{"a", ud}}), obj({{"b", num("1")}}), "false"},
      {"object vs map", obj({{"a", ud}}), Value::MapVal({{"a", num("1")}}), "false"},
      {"tuple vs list", tup({num("1"), ud}), lnum, "false"},
      {"nested deeper", tup({tup({num("1"), ud}), num("1")}), tup({tup({num("1"), num("2")}), num("2")}), "unknown"},
      {"nested shape differs", tup({tup({ud}), num("1")}), tup({tup({num("1"), num("2")}), num("1")}), "false"},
      {"stands for a whole list", tup({ud}), tup({lstr}), "unknown"},
      {"typed unknown with dynamic inside", tup({utDyn}), tup({tup({num("1"), str("x")})}), "unknown"},
      {"list(dynamic) unknown inside", tup({ulDyn}), tup({lstr}), "unknown"},
      {"known null vs such a value", tup({ud}), nul, "false"},
      // A null of dynamic type is known: it settles its place.
      {"dynamic null is not unsettled", tup({us}), tup({nul}), "false"},
      {"dynamic null beside an unsettled unknown", tup({nul, ud}), tup({num("1"), num("2")}), "unknown"},
      {"typed null vs unsettled place", tup({ud, nuls}), tup({num("1"), str("x")}), "unknown"},
      // Unknown of settled type: a type mismatch decides.
      {"typed unknown element, same types", tup({num("1"), us}), tup({num("1"), str("2")}), "unknown"},
      {"typed unknown element, other type", tup({num("1"), us}), tup({num("1"), num("2")}), "false"},
      {"earlier difference decides", tup({num("1"), us}), tup({num("2"), str("2")}), "false"},
      // A wholly unknown operand.
      {"unknown vs value of another type", us, num("1"), "false"},
      {"unknown list vs list of another type", ul, lnum, "false"},
      {"unknown list vs tuple", ul, tup({str("a")}), "false"},
      {"unknown list, same type", ul, lstr, "unknown"},
      {"unknown vs null", us, nul, "unknown"},
      {"unsettled unknown vs another kind", ulDyn, tup({str("1")}), "unknown"},
      {"unknown tuple vs other length", Value::Unknown(Type::Tuple({Type::Number(), Type::Number()})),
       tup({num("1"), num("2"), num("3")}), "false"},
      {"unknown vs tuple holding unsettled unknowns", Value::Unknown(Type::Tuple({Type::Number(), Type::Number()})),
       tup({ud, ud}), "false"},
      {"two unknowns of other types", ul, Value::Unknown(Type::List(Type::Number())), "unknown"},
  };
  for (const auto& r : rows) {
    // Every row runs with its operands both ways round, so the expected outcome must be symmetric.
    for (bool swapped : {false, true}) {
      const Value e = swapped ? Equals(r.b, r.a) : Equals(r.a, r.b);
      const std::string got = !e.IsKnown() ? "unknown" : (e.AsBool() ? "true" : "false");
      EXPECT_EQ(got, r.want) << r.name << (swapped ? " (swapped)" : "");
      const Value ne = swapped ? NotEquals(r.b, r.a) : NotEquals(r.a, r.b);
      // The boolean is inverted, so a correct NotEquals produces the same want text as Equals; an
      // unknown stays unknown.
      const std::string gotNot = !ne.IsKnown() ? "unknown" : (ne.AsBool() ? "false" : "true");
      EXPECT_EQ(gotNot, r.want) << r.name << " (not equals)";
    }
  }
}

TEST(ValueOperations, IndexingAndAttributes) {
  // Fixtures shared by the rows: a two-element list, a one-key map and a mixed tuple.
  const Value list = Value::ListVal({str("a"), str("b")});
  const Value map = Value::MapVal({{"k", num("1")}});
  const Value tuple = Value::TupleVal({str("a"), num("2")});
  struct Row {
    const char* name;
    ValueResult result;
    const char* want;  // JSON of the value, "unknown TYPE", or "error: TEXT"
  };
  // Renders three outcomes as one string. An unknown result shows its type's friendly name, so
  // rows also check the result type of each unknown.
  auto show = [](const ValueResult& r) -> std::string {
    if (!r.ok()) return "error: " + r.error().message;
    if (!r->IsKnown()) return "unknown " + r->type().FriendlyName();
    return json(*r);
  };
  // A negative index and an out-of-range index share the collection message, while a fractional
  // index gets its own. An unknown key into a list yields its element type, but into a tuple it
  // yields dynamic, since the tuple's elements differ in type. An unknown tuple's length is still
  // known, because the tuple type fixes it.
  const std::vector<Row> rows = {
      {"list element", Index(list, num("1")), "\"b\""},
      {"list out of range", Index(list, num("2")),
       "error: the given key does not identify an element in this collection value"},
      {"negative index", Index(list, num("-1")),
       "error: the given key does not identify an element in this collection value"},
      {"fractional index", Index(list, num("0.5")), "error: index must be a whole number"},
      {"map element", Index(map, str("k")), "1"},
      {"missing map key", Index(map, str("x")),
       "error: the given key does not identify an element in this collection value"},
      {"tuple element keeps its type", Index(tuple, num("1")), "2"},
      {"unknown key into list", Index(list, Value::Unknown(Type::Number())), "unknown string"},
      {"unknown key into tuple", Index(tuple, Value::Unknown(Type::Number())), "unknown dynamic"},
      {"unknown tuple, known key", Index(Value::Unknown(tuple.type()), num("1")), "unknown number"},
      {"sets cannot be indexed", Index(Value::SetVal({str("a")}), num("0")),
       "error: elements of a set are identified only by their values and cannot be indexed"},
      {"attribute", GetAttr(Value::ObjectVal({{"a", num("1")}}), "a"), "1"},
      {"missing attribute", GetAttr(Value::ObjectVal({{"a", num("1")}}), "b"), "error: object has no attribute \"b\""},
      {"attribute of unknown object", GetAttr(Value::Unknown(Type::Object({{"a", Type::Bool()}})), "a"), "unknown bool"},
      {"length of map", Length(map), "1"},
      {"length of unknown list", Length(Value::Unknown(list.type())), "unknown number"},
      {"length of unknown tuple is its type's", Length(Value::Unknown(tuple.type())), "2"},
      {"wrong operand type", Add(str("1"), num("1")), "error: a number is required"},
      {"null operand", Add(Value::Null(Type::Number()), num("1")), "error: argument must not be null"},
      {"unknown operand", Multiply(Value::DynamicVal(), num("1")), "unknown number"},
  };
  for (const auto& r : rows) EXPECT_EQ(show(r.result), r.want) << r.name;
  // HasIndex answers with a bool value rather than an error, and an unknown key makes the answer
  // unknown.
  EXPECT_TRUE(HasIndex(list, num("1")).AsBool());
  EXPECT_FALSE(HasIndex(list, num("2")).AsBool());
  EXPECT_FALSE(HasIndex(map, str("x")).AsBool());
  EXPECT_FALSE(HasIndex(list, Value::Unknown(Type::Number())).IsKnown());
}

// ---- Types ------------------------------------------------------------------

TEST(Types, FriendlyNamesAndJsonForm) {
  // Each row checks a type's plain name, its constraint wording and its JSON form.
  struct Row {
    Type t;
    const char* name;
    const char* constraint;
    const char* json;
  };
  // Object attributes print sorted even when given out of order (b first). Dynamic reads as "any
  // type" in constraint wording. Optional attribute names appear as a third array element.
  const std::vector<Row> rows = {
      {Type::String(), "string", "string", R"("string")"},
      {Type::Dynamic(), "dynamic", "any type", R"("dynamic")"},
      {Type::List(Type::String()), "list of string", "list of string", R"(["list","string"])"},
      {Type::Map(Type::Dynamic()), "map of dynamic", "map of any single type", R"(["map","dynamic"])"},
      {Type::Set(Type::List(Type::Bool())), "set of list of bool", "set of list of bool", R"(["set",["list","bool"]])"},
      {Type::Object({{"b", Type::Number()}, {"a", Type::String()}}), "object", "object",
       R"(["object",{"a":"string","b":"number"}])"},
      {Type::ObjectWithOptional({{"a", Type::String()}, {"b", Type::Number()}}, {"b"}), "object", "object",
       R"(["object",{"a":"string","b":"number"},["b"]])"},
      {Type::Tuple({Type::Bool(), Type::Number()}), "tuple", "tuple", R"(["tuple",["bool","number"]])"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.t.FriendlyName(), r.name);
    EXPECT_EQ(r.t.FriendlyNameForConstraint(), r.constraint);
    EXPECT_EQ(TypeToJSON(r.t), r.json);
    // Reading the JSON form back must yield a type equal to the original.
    auto back = TypeFromJSON(r.json);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, r.t) << r.json;
  }
  // "any" is not an accepted spelling of dynamic.
  EXPECT_EQ(TypeFromJSON(R"("any")").error(), "invalid primitive type name \"any\"");
  // The optional names must be attributes of the object, and "zz" is not one.
  EXPECT_FALSE(TypeFromJSON(R"(["object",{"a":"string"},["zz"]])").ok());
  // Whether an attribute is optional is part of type equality.
  EXPECT_FALSE(Type::Object({{"a", Type::String()}}) ==
               Type::ObjectWithOptional({{"a", Type::String()}}, {"a"}));
}

TEST(Types, Unification) {
  struct Row {
    const char* name;
    std::vector<Type> types;
    // Selects UnifyUnsafe instead of Unify for the row.
    bool unsafe;
    const char* want;  // JSON type, or "none"
  };
  const Type obj_a_num = Type::Object({{"a", Type::Number()}});
  const Type obj_a_str = Type::Object({{"a", Type::String()}});
  const Type obj_b_num = Type::Object({{"b", Type::Number()}});
  // Number, bool and string together meet at string, but number and bool alone find no common
  // type. Dynamic beside a primitive yields the primitive. Objects with different attribute names
  // become a map, and tuples of different lengths become a list. When the kinds differ, a list is
  // preferred to a set.
  const std::vector<Row> rows = {
      {"identical", {Type::Number(), Type::Number()}, false, R"("number")"},
      {"primitives meet at string", {Type::Number(), Type::Bool(), Type::String()}, false, R"("string")"},
      {"number and bool do not meet", {Type::Number(), Type::Bool()}, true, "none"},
      {"dynamic fits any primitive", {Type::Dynamic(), Type::Number()}, false, R"("number")"},
      {"dynamic next to structural types leaves the result open",
       {Type::Dynamic(), Type::Tuple({Type::Number()})}, true, R"("dynamic")"},
      {"a tuple holding no-type values next to another length cannot become a list",
       {Type::Tuple({Type::Dynamic(), Type::Tuple({Type::Number()})}), Type::Tuple({Type::Number()})}, true, "none"},
      {"same attributes element-wise", {obj_a_num, obj_a_str}, false, R"(["object",{"a":"string"}])"},
      {"other attributes become a map", {obj_a_num, obj_b_num}, false, R"(["map","number"])"},
      {"tuples of other lengths become a list",
       {Type::Tuple({Type::Number()}), Type::Tuple({Type::Number(), Type::Number()})}, false, R"(["list","number"])"},
      {"lists element-wise", {Type::List(Type::Number()), Type::List(Type::String())}, false, R"(["list","string"])"},
      {"list and map do not meet", {Type::List(Type::Number()), Type::Map(Type::Number())}, true, "none"},
      // Kinds that differ: the most general given type all others convert to.
      {"a list is preferred to a set", {Type::Set(Type::Number()), Type::List(Type::Number())}, true,
       R"(["list","number"])"},
      {"a list is preferred to a set whatever the elements", {Type::Set(Type::String()), Type::List(Type::Number())},
       true, R"(["list","number"])"},
      {"a set takes a tuple", {Type::Tuple({Type::Number(), Type::String()}), Type::Set(Type::Number())}, true,
       R"(["set","number"])"},
      {"a tuple next to a list is a list of its elements' common type",
       {Type::List(Type::Number()), Type::Tuple({Type::Number(), Type::String()})}, true, R"(["list","string"])"},
      {"a tuple whose elements do not meet a list's", {Type::List(Type::Bool()), Type::Tuple({Type::Number(), Type::Dynamic()})},
       true, "none"},
      {"an object next to a map is a map of its attributes' common type",
       {Type::Map(Type::Number()), obj_a_str}, true, R"(["map","string"])"},
      {"dynamic next to two kinds takes the preferred one",
       {Type::Dynamic(), Type::List(Type::Number()), Type::Set(Type::String())}, true, R"(["list","number"])"},
      {"objects and tuples never meet", {obj_a_num, Type::Tuple({Type::Number()})}, true, "none"},
  };
  for (const auto& r : rows) {
    auto u = r.unsafe ? UnifyUnsafe(r.types) : Unify(r.types);
    // An empty result is printed as "none" so that it fits the same column as a JSON type.
    EXPECT_EQ(u ? TypeToJSON(*u) : "none", r.want) << r.name;
  }
}

// ---- JSON and plain data ----------------------------------------------------

TEST(ValueJson, RoundTripsAndImpliedTypes) {
  // 1e400 is beyond double range but must still read as a number. Arrays imply tuples, null
  // implies dynamic, and the implied object's keys come out sorted.
  const char* doc = R"({"n":[1,0.1,1e400],"s":"x\u00e9","b":true,"z":null,"o":{"k":[]}})";
  auto implied = ImpliedTypeJSON(doc);
  ASSERT_TRUE(implied.ok());
  EXPECT_EQ(TypeToJSON(*implied),
            R"(["object",{"b":"bool","n":["tuple",["number","number","number"]],"o":["object",{"k":["tuple",[]]}],"s":"string","z":"dynamic"}])");
  auto v = ValueFromJSON(doc);
  ASSERT_TRUE(v.ok()) << v.error().message;
  // Only the first 30 characters are compared: 10 for {"b":true, then 5, 6 and 9 more. This shows
  // the keys reordered and 1e400 starting its full positional form without writing out all 401
  // digits.
  EXPECT_EQ(json(*v).substr(0, 30), R"({"b":true,"n":[1,0.1,100000000)");
  // A dynamic type is written with its type beside it and read back the same way.
  auto wrapped = MarshalJSON(num("1"), Type::Dynamic());
  ASSERT_TRUE(wrapped.ok());
  // The value and its concrete type sit side by side in one object.
  EXPECT_EQ(*wrapped, R"({"value":1,"type":"number"})");
  auto back = UnmarshalJSON(*wrapped, Type::Dynamic());
  ASSERT_TRUE(back.ok());
  // RawEquals compares exactly, so the number read back must be the same value.
  EXPECT_TRUE(back->RawEquals(num("1")));
}

TEST(ValueJson, ErrorsAreValues) {
  struct Row {
    const char* json;
    Type t;
    const char* error;
  };
  // The rows cover tuple length in both directions, an attribute the type lacks, a container or
  // primitive of the wrong kind, and truncated input.
  const std::vector<Row> rows = {
      {"[1,2]", Type::Tuple({Type::Number()}), "too many tuple elements (need 1)"},
      {"[1]", Type::Tuple({Type::Number(), Type::Number()}), "not enough tuple elements (need 2)"},
      {R"({"a":1,"c":1})", Type::Object({{"a", Type::Number()}}), "unsupported attribute \"c\""},
      {"1", Type::List(Type::Number()), "missing expected ["},
      {"[1]", Type::Map(Type::Number()), "missing expected {"},
      {"1", Type::Bool(), "bool is required"},
      {"[1]", Type::String(), "string is required"},
      {R"("x")", Type::Number(), "a number is required"},
      {"[1,", Type::Dynamic(), "unexpected end of JSON input"},
  };
  for (const auto& r : rows) {
    auto v = UnmarshalJSON(r.json, r.t);
    // ASSERT keeps the error from being read on a result that unexpectedly succeeded.
    ASSERT_FALSE(v.ok()) << r.json;
    EXPECT_EQ(v.error().message, r.error) << r.json;
  }
  // Unknowns and infinities have no JSON form, so serializing them fails with a message instead.
  EXPECT_EQ(json(Value::Unknown(Type::String())), "error: value is not known");
  EXPECT_EQ(json(Value::NumberVal(Number::Infinity())), "error: cannot serialize infinity as JSON");
  // Hostile nesting is refused, not recursed into without bound.
  EXPECT_FALSE(ValueFromJSON(std::string(100000, '[') + std::string(100000, ']')).ok());
}

TEST(PlainData, ThroughTheJsonForm) {
  // One object holds each case plain conversion must handle: a list, a set, a null and an unknown.
  const Value v = Value::ObjectVal({{"list", Value::ListVal({num("0.1")})},
                                    {"set", Value::SetVal({str("b"), str("a")})},
                                    {"null", Value::Null(Type::String())},
                                    {"unknown", Value::Unknown(Type::String())}});
  // The unknown attribute alone makes plain conversion fail.
  EXPECT_FALSE(ToPlainMap(v).ok());
  // ReplaceUnknownsDeep swaps every unknown, at any depth, for the empty string.
  auto m = ToPlainMap(ReplaceUnknownsDeep(v, str("")));
  ASSERT_TRUE(m.ok()) << m.error().message;
  // std::get throws if the stored alternative is not a string, which fails the test.
  EXPECT_EQ(std::get<std::string>(m->at("unknown").data), "");
  EXPECT_TRUE(m->at("null").IsNull());
  // The set becomes a plain list, with both elements kept.
  EXPECT_EQ(std::get<PlainList>(m->at("set").data).size(), 2u);
  // Numbers stay as Number in plain form, so 0.1 keeps its exact text.
  EXPECT_EQ(std::get<Number>(std::get<PlainList>(m->at("list").data)[0].data).ToString(), "0.1");
  // Back to a value: maps become objects and lists tuples.
  const Value back = FromPlain(PlainValue{*m});
  // The null comes back as dynamic, the set as a tuple and the replaced unknown as a string, so
  // plain data does not keep the original types.
  EXPECT_EQ(TypeToJSON(back.type()),
            R"(["object",{"list":["tuple",["number"]],"null":"dynamic","set":["tuple",["string","string"]],"unknown":"string"}])");
  // A null map converts to an empty map rather than an error.
  EXPECT_TRUE(ToPlainMap(Value::Null(Type::Map(Type::String())))->empty());
  // The error names the actual type of the rejected value.
  EXPECT_EQ(ToPlainMap(str("x")).error().message, "value is not an object or map (it is a string)");
}

TEST(ValueDebug, ReadableAndHidesSecrets) {
  const Value v = Value::ObjectVal({{"a", Value::ListVal({str("x"), Value::Unknown(Type::String())})},
                                    {"b c", Value::Null(Type::Number())},
                                    {"s", str("secret").WithMarks(kSensitive)}});
  // Keys that are plain names print bare, and a key with a space is quoted. An unknown prints its
  // type. A sensitive value prints only its type, never its text.
  EXPECT_EQ(v.DebugString(), R"({a = ["x", (unknown string)], "b c" = null, s = (sensitive string)})");
}

}  // namespace
}  // namespace cw::hcl
