// Error chains: finding records through causes and combined lists, and the combined text.
#include "support/error.h"

#include <gtest/gtest.h>

#include "support/goformat.h"

namespace cw {
namespace {

// A detail record with data of its own, which As<NotFound>() has to hand back unchanged through
// every wrapping.
struct NotFound : ErrorDetail {
  explicit NotFound(std::string p) : path(std::move(p)) {}
  std::string Message() const override { return "not found: " + path; }
  std::string path;
};

TEST(Error, RecordIsFoundThroughWrapsAndCombinedMembers) {
  Error leaf = Error::Make<NotFound>("a/b");
  // The %w verb keeps `leaf` as the cause, so its text becomes part of the message and its record
  // stays reachable.
  Error wrapped = Errorf("reading include: %w", {leaf});
  MultiError all;
  all.Append(Error::New("first"));
  all.Append(wrapped);
  Error combined = all.ErrorOrNil();

  // As searches the members of a combined list and their causes, so it finds the record two levels
  // down.
  ASSERT_NE(combined.As<NotFound>(), nullptr);
  EXPECT_EQ(combined.As<NotFound>()->path, "a/b");
  EXPECT_EQ(wrapped.Message(), "reading include: not found: a/b");
  EXPECT_EQ(wrapped.Cause().Message(), "not found: a/b");
  EXPECT_FALSE(Error::New("x").Is<NotFound>());
  // An empty Error holds no record of any type.
  EXPECT_FALSE(Error().Is<NotFound>());
}

TEST(Error, AppendingFlattensListsAndSkipsNoError) {
  MultiError inner;
  inner.Append(Error::New("a"));
  inner.Append(Error::New("b"));
  MultiError outer;
  // An empty Error is skipped, and the inner list contributes its two entries one by one, so the
  // total is 3.
  outer.Append(Error());
  outer.Append(inner.ErrorOrNil());
  outer.Append(Error::New("c"));
  ASSERT_EQ(outer.errors().size(), 3u);
  // A list with nothing appended yields an empty Error.
  EXPECT_TRUE(MultiError().ErrorOrNil().ok());
}

TEST(Error, CombinedTextListsFlattenedEntries) {
  struct Case {
    const char* name;
    std::vector<Error> errors;
    const char* want;
  };
  MultiError nested;
  nested.Append(Error::New("x"));
  nested.Append(Error::New("y"));
  // One entry gets the singular heading. Each later line of an entry is indented by two spaces,
  // and "\r\n" counts as one break.
  const Case cases[] = {
      {"one entry", {Error::New("only")}, "error occurred:\n\n* only\n"},
      {"two entries", {Error::New("a"), Error::New("b")}, "2 errors occurred:\n\n* a\n\n* b\n"},
      {"lines of an entry are indented", {Error::New("l1\r\nl2\nl3")}, "error occurred:\n\n* l1\n  l2\n  l3\n"},
      // A list wrapped by a single cause is replaced by its members at the end.
      {"wrapped list moves to the end",
       {Errorf("ctx: %w", {nested.ErrorOrNil()}), Error::New("z")},
       "3 errors occurred:\n\n* z\n\n* x\n\n* y\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CombinedMessage(c.errors), c.want) << c.name;
}

}  // namespace
}  // namespace cw
