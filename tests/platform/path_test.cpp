// Lexical path rules under POSIX and Windows styles.
#include "platform/path.h"

#include <optional>

#include <gtest/gtest.h>

namespace cw::platform {
namespace {

// Every path helper takes the style explicitly, so both rule sets run on any host.
constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

struct Case {
  PathStyle style;
  const char* in;
  const char* want;
};

TEST(PathTest, CleanFoldsDotsAndSeparators) {
  // "/a/b/../../.." climbs past the root and stays "/", while the relative "../a/.." keeps its
  // leading "..". Under Windows both separators are read, output uses backslashes, and "..\"
  // cannot climb above "C:\" or the UNC "\\srv\share". A bare drive "C:" cleans to "C:.".
  const Case cases[] = {
      {P, "", "."},
      {P, "a/./b//c/", "a/b/c"},
      {P, "/a/b/../../..", "/"},
      {P, "../a/..", ".."},
      {P, "a/../..", ".."},
      {P, "/a/b/../c", "/a/c"},
      {W, "C:/a/./b\\..\\c", "C:\\a\\c"},
      {W, "C:\\..\\a", "C:\\a"},
      {W, "\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
      {W, "a/b", "a\\b"},
      {W, "C:", "C:."},
  };
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in, c.style), c.want) << c.in;
}

TEST(PathTest, DirAndBase) {
  struct DirCase {
    PathStyle style;
    const char* in;
    const char* dir;
    const char* base;
  };
  // A trailing separator is dropped before splitting, so "/a/b/" gives "/a/b" and "b". A root
  // keeps its separator in Dir, as in "/", "C:\" and "\\srv\share\".
  const DirCase cases[] = {
      {P, "/a/b/copperwick.hcl", "/a/b", "copperwick.hcl"},
      {P, "copperwick.hcl", ".", "copperwick.hcl"},
      {P, "/copperwick.hcl", "/", "copperwick.hcl"},
      {P, "/a/b/", "/a/b", "b"},
      {P, "/", "/", "/"},
      {P, "", ".", "."},
      // Under POSIX rules a backslash is an ordinary byte of a name.
      {P, "a\\copperwick.hcl", ".", "a\\copperwick.hcl"},
      {W, "C:\\u\\copperwick.hcl", "C:\\u", "copperwick.hcl"},
      {W, "C:/u/copperwick.hcl", "C:\\u", "copperwick.hcl"},
      {W, "C:\\copperwick.hcl", "C:\\", "copperwick.hcl"},
      {W, "\\\\srv\\share\\copperwick.hcl", "\\\\srv\\share\\", "copperwick.hcl"},
  };
  for (const DirCase& c : cases) {
    EXPECT_EQ(Dir(c.in, c.style), c.dir) << c.in;
    EXPECT_EQ(Base(c.in, c.style), c.base) << c.in;
  }
}

TEST(PathTest, IsAbsAndJoin) {
  EXPECT_TRUE(IsAbs("/x", P));
  EXPECT_FALSE(IsAbs("x/y", P));
  EXPECT_FALSE(IsAbs("C:\\x", P));
  // Under Windows rules a path is absolute with a drive plus a separator, or as a UNC name. "C:x"
  // is drive-relative and "\x" has no drive, so neither counts as absolute.
  EXPECT_TRUE(IsAbs("C:\\x", W));
  EXPECT_TRUE(IsAbs("c:/x", W));
  EXPECT_FALSE(IsAbs("C:x", W));
  EXPECT_FALSE(IsAbs("\\x", W));
  EXPECT_TRUE(IsAbs("\\\\srv\\share", W));

  // The joined result is cleaned, so "../vpc" climbs out of b. Empty elements are skipped, as the
  // last two checks show.
  EXPECT_EQ(Join("/a/b", "../vpc", "copperwick.hcl", P), "/a/vpc/copperwick.hcl");
  EXPECT_EQ(Join("/a/b", "./vpc/", "copperwick.hcl", P), "/a/b/vpc/copperwick.hcl");
  EXPECT_EQ(Join("C:\\a\\b", "../vpc", "copperwick.hcl", W), "C:\\a\\vpc\\copperwick.hcl");
  EXPECT_EQ(Join("", "x", P), "x");
  EXPECT_EQ(Join("a", "", P), "a");
}

TEST(PathTest, RelClimbsThenDescends) {
  struct Case {
    const char* base;
    const char* target;
    PathStyle style;
    std::optional<std::string> want;
  };
  // The result is nullopt when one path is absolute and the other relative, when the base starts
  // with ".." that cannot be retraced, or when the Windows drives differ. Under Windows, drives
  // and names compare without case: "C:\r" against "c:/R/x/y" gives "x\y".
  const Case cases[] = {
      {"/r", "/r/x/y", P, "x/y"},
      {"/r/x/y", "/r", P, "../.."},
      {"/r/a/b", "/r/c", P, "../../c"},
      {"/r/x", "/r/x/", P, "."},
      {"/", "/a", P, "a"},
      {"a/b", "a/c", P, "../c"},
      {".", "a", P, "a"},
      {"/a", "b", P, std::nullopt},
      {"../a", "b", P, std::nullopt},
      {"C:\\r", "c:/R/x/y", W, "x\\y"},
      {"C:\\r\\x", "C:\\r", W, ".."},
      {"C:\\r", "D:\\r", W, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rel(c.base, c.target, c.style), c.want) << c.base << " -> " << c.target;
  }
}

}  // namespace
}  // namespace cw::platform
