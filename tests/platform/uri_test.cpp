// `file` URIs to host names and back.
#include "platform/uri.h"

#include <gtest/gtest.h>

namespace cw::platform {
namespace {

constexpr PathStyle P = PathStyle::Posix;
constexpr PathStyle W = PathStyle::Windows;

// Each row gives the style the URI is read with and the file name wanted.
struct Case {
  PathStyle style;
  const char* uri;
  const char* want;  // nullptr: no file name
};

TEST(UriTest, FileNameFromURI) {
  // The scheme matches without case, and the authority may be empty or "localhost". Any other host
  // is refused under POSIX but becomes a UNC name under Windows. Query and fragment are dropped.
  // Escapes decode byte by byte, so "%E2%82%AC" gives three UTF-8 bytes. A truncated or non-hex
  // escape, or one decoding to NUL, refuses the whole URI.
  const Case cases[] = {
      {P, "file:///home/u/copperwick.hcl", "/home/u/copperwick.hcl"},
      {P, "file:///home/my%20dir/a%23b.hcl", "/home/my dir/a#b.hcl"},
      {P, "FILE:///x", "/x"},
      {P, "file://localhost/x", "/x"},
      {P, "file:/x", "/x"},
      {P, "file:///x?query#frag", "/x"},
      {P, "file:///%E2%82%AC.hcl", "/\xE2\x82\xAC.hcl"},
      // A drive letter means nothing to POSIX: the name keeps its slash.
      {P, "file:///C:/x", "/C:/x"},
      {P, "file://srv/share/x", nullptr},
      {P, "untitled:Untitled-1", nullptr},
      {P, "https://example.com/x", nullptr},
      {P, "file:///bad%2", nullptr},
      {P, "file:///bad%zz", nullptr},
      {P, "file:///nul%00", nullptr},
      {P, "no scheme", nullptr},
      {P, "", nullptr},
      {P, "file://", nullptr},
      {W, "file:///C:/Users/u/copperwick.hcl", "C:\\Users\\u\\copperwick.hcl"},
      {W, "file:///c%3A/Users/u%20v/copperwick.hcl", "c:\\Users\\u v\\copperwick.hcl"},
      {W, "file://srv/share/copperwick.hcl", "\\\\srv\\share\\copperwick.hcl"},
      {W, "file:///x/y", "\\x\\y"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = FileNameFromURI(c.uri, c.style);
    // When a name comes back anyway, it is printed to show what was accepted.
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.uri << " gave " << got.value_or("");
    } else {
      ASSERT_TRUE(got.has_value()) << c.uri;
      EXPECT_EQ(*got, c.want) << c.uri;
    }
  }
}

TEST(UriTest, URIFromFileName) {
  // Space, '#', '%' and '?' are escaped, while "+=@,;$&" pass through unchanged. Each non-ASCII
  // byte is escaped on its own in uppercase hex: "\xC3\xA9" gives "%C3%A9".
  EXPECT_EQ(URIFromFileName("/home/u/copperwick.hcl", P), "file:///home/u/copperwick.hcl");
  EXPECT_EQ(URIFromFileName("/a b/c#d%e?f", P), "file:///a%20b/c%23d%25e%3Ff");
  EXPECT_EQ(URIFromFileName("/a+b/c=d@e,f;g$h&i", P), "file:///a+b/c=d@e,f;g$h&i");
  EXPECT_EQ(URIFromFileName("/\xC3\xA9", P), "file:///%C3%A9");
  // Under Windows, backslashes become slashes and a slash goes before the drive, while a UNC
  // server becomes the URI's authority.
  EXPECT_EQ(URIFromFileName("C:\\Users\\u\\copperwick.hcl", W),
            "file:///C:/Users/u/copperwick.hcl");
  EXPECT_EQ(URIFromFileName("\\\\srv\\share\\x", W), "file://srv/share/x");
}

TEST(UriTest, NameToURIAndBackGivesTheSameName) {
  // These names test whether reading recovers exactly what writing produced. They include a POSIX
  // name starting "/C:" that must not turn into a drive, a backslash inside a POSIX name, and a
  // colon after the drive in "d:\a b\c:d".
  const std::pair<PathStyle, const char*> names[] = {
      {P, "/home/u/copperwick.hcl"},          {P, "/with space/and%percent/a?b#c.hcl"},
      {P, "/C:/looks/like/a/drive"},          {P, "/back\\slash/x"},
      {P, "/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC"}, {P, "/"},
      {W, "C:\\Users\\u\\copperwick.hcl"},    {W, "d:\\a b\\c:d"},
      {W, "\\\\srv\\share\\dir\\x.hcl"},
  };
  for (const auto& [style, name] : names) {
    std::string uri = URIFromFileName(name, style);
    std::optional<std::string> back = FileNameFromURI(uri, style);
    ASSERT_TRUE(back.has_value()) << name << " -> " << uri;
    EXPECT_EQ(*back, name) << uri;
  }
}

}  // namespace
}  // namespace cw::platform
