// Parsing and comparing semantic versions and checking them against constraint lists.
#include "platform/version.h"

#include <algorithm>
#include <charconv>

namespace cw::platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// '-' and '~' count as letters here, so they can start a pre-release or appear inside one.
bool isLetterLike(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '~'; }
bool isIdentChar(char c) { return isDigit(c) || isLetterLike(c); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads ("." identifier-chars+)* from s at i.
void readDotGroups(std::string_view s, size_t& i) {
  // A dot is consumed only when an identifier character follows it, so a trailing dot is left
  // unread and later makes Parse fail.
  while (i + 1 < s.size() && s[i] == '.' && isIdentChar(s[i + 1])) {
    i += 2;
    while (i < s.size() && isIdentChar(s[i])) ++i;
  }
}

// The whole string must be converted by from_chars into an int64; empty text, trailing letters and
// overflow all give false.
bool parseWhole(std::string_view s, int64_t& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// One pre-release part against another; a missing part (empty) ranks below
// a numeric one and above an alphanumeric one.
int comparePrereleasePart(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  int64_t ai = 0, bi = 0;
  const bool aNum = parseWhole(a, ai), bNum = parseWhole(b, bi);
  // Worked: "" against "2" gives -1, and "" against "rc" gives 1.
  if (a.empty()) return bNum ? -1 : 1;
  if (b.empty()) return aNum ? 1 : -1;
  if (aNum != bNum) return aNum ? -1 : 1;
  // Numeric parts compare by value ("10" is above "9"); other parts compare byte by byte ("alpha"
  // is below "beta").
  if (aNum) return ai > bi ? 1 : -1;
  return a > b ? 1 : -1;
}

// Every dot splits, so "" yields one empty part and "a..b" yields an empty middle part.
std::vector<std::string_view> splitDots(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

int comparePrereleases(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  auto as = splitDots(a), bs = splitDots(b);
  // The shorter list is padded with empty parts: "1" against "1.2" gives -1, and "1" against "1.a"
  // gives 1.
  const size_t n = std::max(as.size(), bs.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string_view x = i < as.size() ? as[i] : std::string_view();
    const std::string_view y = i < bs.size() ? bs[i] : std::string_view();
    if (int c = comparePrereleasePart(x, y); c != 0) return c;
  }
  return 0;
}

}  // namespace

std::optional<Version> Version::Parse(std::string_view text, std::string* error) {
  auto malformed = [&]() -> std::optional<Version> {
    if (error) *error = "Malformed version: " + std::string(text);
    return std::nullopt;
  };
  const std::string_view s = text;
  size_t i = 0;
  // A single leading lowercase "v" is skipped; a digit must follow it.
  if (i < s.size() && s[i] == 'v') ++i;
  if (i >= s.size() || !isDigit(s[i])) return malformed();
  const size_t segStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  // A dot ends the numeric segments unless a digit follows it, so "1.2.beta" leaves ".beta" for
  // the checks below.
  while (i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  const std::string_view segText = s.substr(segStart, i - segStart);

  std::string_view pre;
  // A "-" followed by a digit starts a pre-release that does not include the dash: "1.2.3-1.x"
  // gives the pre-release "1.x".
  if (i < s.size() && s[i] == '-' && i + 1 < s.size() && isDigit(s[i + 1])) {
    const size_t p = ++i;
    while (i < s.size() && isIdentChar(s[i])) ++i;
    readDotGroups(s, i);
    pre = s.substr(p, i - p);
  } else if (i < s.size() && isLetterLike(s[i])) {
    // A "-" directly before a letter-like character introduces the
    // pre-release; a lone "-" is itself the pre-release.
    if (s[i] == '-' && i + 1 < s.size() && isLetterLike(s[i + 1])) ++i;
    // Worked: "1.2.3beta" and "1.2.3-beta" both give "beta", while "1.2.3-" gives "-".
    const size_t p = i++;
    while (i < s.size() && isIdentChar(s[i])) ++i;
    readDotGroups(s, i);
    pre = s.substr(p, i - p);
  }
  std::string_view meta;
  if (i < s.size() && s[i] == '+') {
    // "+" must be followed by an identifier character, so "1.2.3+" is malformed.
    if (i + 1 >= s.size() || !isIdentChar(s[i + 1])) return malformed();
    const size_t m = ++i;
    while (i < s.size() && isIdentChar(s[i])) ++i;
    readDotGroups(s, i);
    meta = s.substr(m, i - m);
  }
  // Any leftover text, such as a trailing blank, "1..2" or ".beta", makes the version malformed.
  if (i != s.size()) return malformed();

  Version v;
  for (std::string_view part : splitDots(segText)) {
    int64_t n = 0;
    // The scan above let only digits and dots into segText, so only an int64 overflow can fail
    // here, as in "99999999999999999999.0".
    if (!parseWhole(part, n)) {
      if (error) {
        *error = "Error parsing version: strconv.ParseInt: parsing \"" + std::string(part) + "\": value out of range";
      }
      return std::nullopt;
    }
    v.segments_.push_back(n);
  }
  // Counted before padding: "1.2" has WrittenSegments 2 and Segments {1, 2, 0}.
  v.written_ = v.segments_.size();
  while (v.segments_.size() < 3) v.segments_.push_back(0);
  v.pre_ = std::string(pre);
  v.metadata_ = std::string(meta);
  v.original_ = std::string(text);
  return v;
}

int Version::Compare(const Version& other) const {
  // When the segment lists are equal, the pre-release alone decides, so 1.2.3 ranks above
  // 1.2.3-rc.
  if (segments_ == other.segments_) {
    if (pre_.empty() && other.pre_.empty()) return 0;
    if (pre_.empty()) return 1;
    if (other.pre_.empty()) return -1;
    return comparePrereleases(pre_, other.pre_);
  }
  const size_t n = std::max(segments_.size(), other.segments_.size());
  for (size_t i = 0; i < n; ++i) {
    const int64_t a = i < segments_.size() ? segments_[i] : 0;
    const int64_t b = i < other.segments_.size() ? other.segments_[i] : 0;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

std::optional<Constraints> Constraints::Parse(std::string_view text, std::string* error) {
  Constraints out;
  size_t start = 0;
  // Every comma ends a piece and the end of the text ends the last one, so "" or "1.2," produces
  // an empty piece that fails as a malformed version.
  for (size_t end = 0; end <= text.size(); ++end) {
    if (end < text.size() && text[end] != ',') continue;
    const std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    auto malformed = [&]() -> std::optional<Constraints> {
      if (error) *error = "Malformed constraint: " + std::string(piece);
      return std::nullopt;
    };
    size_t i = 0;
    while (i < piece.size() && isSpace(piece[i])) ++i;
    // Two-character operators come before their one-character prefixes, so ">=1" is not read as
    // ">" followed by "=1".
    static constexpr std::pair<std::string_view, Op> kOps[] = {
        {">=", Op::GreaterEqual}, {"<=", Op::LessEqual}, {"!=", Op::NotEqual}, {"~>", Op::Pessimistic},
        {">", Op::Greater},       {"<", Op::Less},       {"=", Op::Equal},
    };
    // A piece without an operator means Equal.
    Op op = Op::Equal;
    for (const auto& [spelling, kind] : kOps) {
      if (piece.substr(i, spelling.size()) == spelling) {
        op = kind;
        i += spelling.size();
        break;
      }
    }
    while (i < piece.size() && isSpace(piece[i])) ++i;
    size_t j = i;
    while (j < piece.size() && !isSpace(piece[j])) ++j;
    // Only blanks may follow the version, so ">= 1.2 3" is malformed.
    for (size_t k = j; k < piece.size(); ++k) {
      if (!isSpace(piece[k])) return malformed();
    }
    std::string versionError;
    auto version = Version::Parse(piece.substr(i, j - i), &versionError);
    // The version's own message is discarded, and the error names the whole piece instead.
    if (!version) return malformed();
    out.list_.push_back({op, std::move(*version)});
  }
  return out;
}

// An empty list accepts every version.
bool Constraints::Check(const Version& v) const {
  for (const One& c : list_) {
    if (!checkOne(c, v)) return false;
  }
  return true;
}

bool Constraints::checkOne(const One& c, const Version& v) {
  const Version& cv = c.version;
  // Whether an ordering constraint may look at this version at all.
  const bool vPre = !v.Prerelease().empty(), cPre = !cv.Prerelease().empty();
  // Worked: 1.2.3-beta passes preOk for ">= 1.2.3-alpha" but not for ">= 1.0.0"; a release version
  // always passes.
  const bool preOk = vPre ? (cPre && cv.Segments() == v.Segments()) : true;
  switch (c.op) {
    // Equal and NotEqual do not apply the pre-release rule.
    case Op::Equal: return v.Compare(cv) == 0;
    case Op::NotEqual: return v.Compare(cv) != 0;
    case Op::Greater: return preOk && v.Compare(cv) == 1;
    case Op::GreaterEqual: return preOk && v.Compare(cv) >= 0;
    case Op::Less: return preOk && v.Compare(cv) == -1;
    case Op::LessEqual: return preOk && v.Compare(cv) <= 0;
    case Op::Pessimistic: {
      // Under "~>", a constraint whose version is a pre-release rejects every release version.
      if (!preOk || (cPre && !vPre)) return false;
      if (v.Compare(cv) < 0) return false;
      // Worked: "~> 1.2" has two written segments, so only the 1 must match; 1.5.0 passes and
      // 2.0.0 fails. "~> 1.2.3" pins both 1 and 2, so 1.2.9 passes and 1.3.0 fails.
      const auto& cs = cv.Segments();
      const auto& vs = v.Segments();
      if (cs.size() > vs.size()) return false;
      // Every written segment but the last must match; the last may grow.
      for (size_t i = 0; i + 1 < cv.WrittenSegments(); ++i) {
        if (vs[i] != cs[i]) return false;
      }
      // Compares the last stored segment, which for "~> 1.2" is the padded 0.
      return cs[cs.size() - 1] <= vs[cs.size() - 1];
    }
  }
  return false;
}

}  // namespace cw::platform
