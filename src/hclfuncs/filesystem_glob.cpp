// The glob walk: literal prefixes looked up directly, "**" depth first, components matched rune by rune.
#include "hclfuncs/filesystem_glob.h"

#include <cstdint>
#include <span>
#include <utility>

#include "hclfuncs/base_functions.h"
#include "platform/file_info.h"
#include "platform/path.h"

namespace cw::hclfuncs {
namespace {

constexpr char32_t kRuneError = 0xFFFD;

// A rune as the reference decodes it: U+FFFD with length 1 for an invalid
// byte, U+FFFD with length 0 at the end of the text.
char32_t runeAt(std::string_view s, size_t i, size_t* length) {
  if (i >= s.size()) {
    *length = 0;
    return kRuneError;
  }
  return DecodeRune(s.substr(i), length);
}

// The index of `c` in s, skipping occurrences right after a backslash; npos when none.
size_t indexWithEscaping(std::string_view s, char c) {
  size_t end = s.find(c);
  if (end == std::string_view::npos) return end;
  if (end > 0 && s[end - 1] == '\\') {
    size_t start = end + 1;
    size_t rest = indexWithEscaping(s.substr(start), c);
    return rest == std::string_view::npos ? rest : rest + start;
  }
  return end;
}

// Splits at every unescaped `sep`; a trailing separator gives a last empty piece.
std::vector<std::string_view> splitWithEscaping(std::string_view s, char sep) {
  if (s.find(sep) == std::string_view::npos) return {s};
  std::vector<std::string_view> out;
  bool emptyEnd = false;
  for (size_t start = 0; start < s.size();) {
    size_t end = indexWithEscaping(s.substr(start), sep);
    if (end == std::string_view::npos) {
      emptyEnd = false;
      end = s.size();
    } else {
      emptyEnd = true;
      end += start;
    }
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  if (emptyEnd) out.emplace_back();
  return out;
}

// Runes of a class body; invalid bytes become U+FFFD each.
std::vector<char32_t> runesOf(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 0;
    out.push_back(runeAt(s, i, &n));
    i += n;
  }
  return out;
}

enum class Match { No, Yes, Bad };

class ComponentMatcher {
 public:
  ComponentMatcher(size_t maxStepsPerName, size_t maxSteps) : maxStepsPerName_(maxStepsPerName), maxSteps_(maxSteps) {}

  // Whether `name` matches `pattern`, starting the per-name count afresh.
  Match MatchName(std::string_view pattern, std::string_view name) {
    nameSteps_ = 0;
    return Run(pattern, name);
  }

  Match Run(std::string_view pattern, std::string_view s) {
    if (!step(1)) return Match::No;
    size_t patIdx = 0, sIdx = 0;
    while (patIdx < pattern.size() && sIdx < s.size()) {
      if (!step(1)) return Match::No;
      size_t patAdj = 0, sAdj = 0;
      char32_t patRune = runeAt(pattern, patIdx, &patAdj);
      char32_t sRune = runeAt(s, sIdx, &sAdj);
      if (patRune == '\\') {
        patIdx += patAdj;
        patRune = runeAt(pattern, patIdx, &patAdj);
        if (patRune == kRuneError) return Match::Bad;
        if (patRune != sRune) return Match::No;
        patIdx += patAdj;
        sIdx += sAdj;
      } else if (patRune == '*') {
        patIdx += patAdj;
        // A star at the end matches the rest of the name.
        if (patIdx >= pattern.size()) return Match::Yes;
        for (; sIdx < s.size(); ++sIdx) {
          Match m = Run(pattern.substr(patIdx), s.substr(sIdx));
          if (m != Match::No || exhausted_) return m;
        }
        return Match::No;
      } else if (patRune == '[') {
        patIdx += patAdj;
        size_t endClass = indexWithEscaping(pattern.substr(patIdx), ']');
        if (endClass == std::string_view::npos) return Match::Bad;
        endClass += patIdx;
        Match m = matchClass(runesOf(pattern.substr(patIdx, endClass - patIdx)), sRune);
        if (m != Match::Yes) return m;
        patIdx = endClass + 1;
        sIdx += sAdj;
      } else if (patRune == '{') {
        patIdx += patAdj;
        return alternatives(pattern, patIdx, s.substr(sIdx));
      } else if (patRune == '?' || patRune == sRune) {
        patIdx += patAdj;
        sIdx += sAdj;
      } else {
        return Match::No;
      }
    }
    if (sIdx < s.size()) return Match::No;
    // The name is used up: what is left of the pattern must match nothing.
    while (patIdx < pattern.size()) {
      if (pattern[patIdx] == '*') {
        ++patIdx;
      } else if (pattern[patIdx] == '{') {
        return alternatives(pattern, patIdx + 1, std::string_view());
      } else {
        return Match::No;
      }
    }
    return Match::Yes;
  }

  bool exhausted() const { return exhausted_; }

 private:
  // `{a,b}` whose body starts at `open`: each alternative followed by the
  // rest of the pattern, against the rest of the name.
  Match alternatives(std::string_view pattern, size_t open, std::string_view rest) {
    size_t endOptions = indexWithEscaping(pattern.substr(open), '}');
    if (endOptions == std::string_view::npos) return Match::Bad;
    endOptions += open;
    std::string_view after = pattern.substr(endOptions + 1);
    for (std::string_view option : splitWithEscaping(pattern.substr(open, endOptions - open), ',')) {
      std::string candidate(option);
      candidate.append(after);
      // Copying the rest of the pattern costs in proportion to its length.
      if (!step(candidate.size() / 16)) return Match::No;
      Match m = Run(candidate, rest);
      if (m != Match::No || exhausted_) return m;
    }
    return Match::No;
  }

  // A character class body (between '[' and ']') against one rune.
  static Match matchClass(const std::vector<char32_t>& runes, char32_t r) {
    if (runes.empty()) return Match::Bad;
    const bool negated = runes[0] == '^';
    size_t i = negated ? 1 : 0;
    bool matched = false;
    while (i < runes.size()) {
      char32_t low = runes[i];
      if (low == '-') return Match::Bad;
      ++i;
      if (low == '\\') {
        if (i >= runes.size()) return Match::Bad;
        low = runes[i++];
      }
      char32_t high = low;
      if (i < runes.size() && runes[i] == '-') {
        if (++i >= runes.size()) return Match::Bad;
        high = runes[i];
        if (high == '-') return Match::Bad;
        ++i;
        if (high == '\\') {
          if (i >= runes.size()) return Match::Bad;
          high = runes[i++];
        }
      }
      if (low <= r && r <= high) matched = true;
    }
    return matched == negated ? Match::No : Match::Yes;
  }

  bool step(size_t n) {
    steps_ += n;
    nameSteps_ += n;
    if (steps_ > maxSteps_ || nameSteps_ > maxStepsPerName_) exhausted_ = true;
    return !exhausted_;
  }

  size_t maxStepsPerName_;
  size_t maxSteps_;
  size_t nameSteps_ = 0;
  size_t steps_ = 0;
  bool exhausted_ = false;
};

// Joins non-empty parts with '/' and cleans; "" when all are empty.
std::string joinParts(std::string_view base, std::span<const std::string_view> parts) {
  std::string rel;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    if (!rel.empty()) rel.push_back(platform::Separator());
    rel.append(p);
  }
  return platform::Join(base, rel);
}

bool hasMeta(std::string_view component) { return component.find_first_of("*?[{\\") != std::string_view::npos; }

class Walker {
 public:
  explicit Walker(const GlobLimits& limits)
      : limits_(limits), matcher_(limits.max_steps_per_name, limits.max_match_steps) {}

  // One level of the walk from `basedir`. Returns whether a malformed
  // component was met, following the reference's bookkeeping: a later
  // sibling's clean result can hide an earlier one's error.
  bool Walk(std::string basedir, std::span<const std::string_view> components, size_t depth,
            std::vector<std::string>& m) {
    if (stopped()) return false;
    if (depth > limits_.max_depth) {
      limitError_ = "the directory tree is nested more than " + std::to_string(limits_.max_depth) + " levels deep";
      return false;
    }
    size_t patIdx = 0;
    while (patIdx < components.size() && !hasMeta(components[patIdx])) ++patIdx;
    if (patIdx > 0) basedir = joinParts(basedir, components.subspan(0, patIdx));

    platform::FileInfo fi = platform::LinkStatPath(basedir);
    if (!fi.ok) return false;
    if (patIdx >= components.size()) {
      m.push_back(basedir);
      return false;
    }
    if (fi.kind == platform::FileKind::Symlink) {
      fi = platform::StatPath(basedir);
      if (!fi.ok) return false;
    }
    if (fi.kind != platform::FileKind::Directory) return false;
    AncestorScope ancestor(ancestors_, fi);

    platform::DirListing listing = platform::ListDirectory(basedir, remainingEntries());
    if (!listing.ok) return false;
    if (!count(listing.entries.size()) || listing.truncated) {
      entryLimitReached();
      return false;
    }

    std::span<const std::string_view> rest = components.subspan(patIdx);
    if (rest[0] != "**") return matchNames(basedir, listing.entries, rest, depth, m, false);
    bool bad = descendAll(basedir, listing.entries, rest, depth, m);
    if (rest.size() == 1) return bad;
    // "**" also stands for no directory at all: the next component is
    // matched right here.
    return matchNames(basedir, listing.entries, rest.subspan(1), depth, m, bad);
  }

  const std::string& limitError() const { return limitError_; }

 private:
  // "**" at the front of `components`: descends into every directory entry
  // (links to directories too) with the "**" kept in front; when it is the
  // last component every entry is a match.
  bool descendAll(const std::string& basedir, const std::vector<platform::DirEntry>& entries,
                  std::span<const std::string_view> components, size_t depth, std::vector<std::string>& m) {
    const bool last = components.size() == 1;
    bool bad = false;
    for (const platform::DirEntry& entry : entries) {
      if (stopped()) return false;
      std::string path = platform::Join(basedir, entry.name);
      platform::FileKind kind = entry.kind;
      if (kind == platform::FileKind::Symlink) {
        if (!count(1)) {
          entryLimitReached();
          return false;
        }
        platform::FileInfo target = platform::StatPath(path);
        if (!target.ok) continue;
        // A link back to a directory the walk is inside would repeat it
        // level after level (the reference goes on until the system
        // refuses to resolve the path, and with two such links that
        // takes longer than anyone waits); such a link is not followed.
        if (target.kind == platform::FileKind::Directory && isAncestor(target)) continue;
        kind = target.kind;
      }
      if (kind == platform::FileKind::Directory) {
        if (last) m.push_back(path);
        bad = Walk(path, components, depth + 1, m);
      } else if (last) {
        m.push_back(path);
      }
    }
    return bad;
  }

  // The entries whose names match the first of `components`: matches when
  // it is the last, else walked further. `bad` is what the caller found so
  // far; a malformed component ends the loop at once.
  bool matchNames(const std::string& basedir, const std::vector<platform::DirEntry>& entries,
                  std::span<const std::string_view> components, size_t depth, std::vector<std::string>& m,
                  bool bad) {
    const bool last = components.size() == 1;
    for (const platform::DirEntry& entry : entries) {
      if (stopped()) return false;
      Match r = matcher_.MatchName(components[0], entry.name);
      if (matcher_.exhausted()) {
        limitError_ = "the pattern takes too many steps to match against the names found";
        return false;
      }
      bad = r == Match::Bad;
      if (bad) return true;
      if (r == Match::Yes) {
        std::string path = platform::Join(basedir, entry.name);
        if (last) {
          m.push_back(std::move(path));
        } else {
          bad = Walk(std::move(path), components.subspan(1), depth + 1, m);
        }
      }
    }
    return bad;
  }

  using FileId = std::pair<uint64_t, uint64_t>;

  // Keeps a directory on the list of those the walk is inside while it is listed.
  class AncestorScope {
   public:
    AncestorScope(std::vector<FileId>& stack, const platform::FileInfo& dir) : stack_(stack) {
      stack_.emplace_back(dir.device, dir.inode);
    }
    ~AncestorScope() { stack_.pop_back(); }
    AncestorScope(const AncestorScope&) = delete;
    AncestorScope& operator=(const AncestorScope&) = delete;

   private:
    std::vector<FileId>& stack_;
  };

  bool isAncestor(const platform::FileInfo& dir) const {
    if (dir.device == 0 && dir.inode == 0) return false;
    for (const FileId& id : ancestors_) {
      if (id.first == dir.device && id.second == dir.inode) return true;
    }
    return false;
  }

  bool stopped() const { return !limitError_.empty(); }
  size_t remainingEntries() const { return limits_.max_entries - entries_; }
  bool count(size_t n) {
    entries_ += n;
    return entries_ <= limits_.max_entries;
  }
  void entryLimitReached() {
    limitError_ = "the walk reaches more than " + std::to_string(limits_.max_entries) + " directory entries";
  }

  GlobLimits limits_;
  ComponentMatcher matcher_;
  std::vector<FileId> ancestors_;
  size_t entries_ = 0;
  std::string limitError_;
};

}  // namespace

GlobOutcome Glob(std::string_view pattern, const GlobLimits& limits) {
  GlobOutcome out;
  std::vector<std::string_view> components = splitWithEscaping(pattern, '/');
  if (components.empty()) return out;
  Walker walker(limits);
  std::span<const std::string_view> all(components);
  // A leading empty component is the root of an absolute pattern.
  if (components[0].empty()) {
    out.bad_pattern = walker.Walk(std::string(1, '/'), all.subspan(1), 0, out.matches);
  } else {
    out.bad_pattern = walker.Walk(".", all, 0, out.matches);
  }
  out.limit_error = walker.limitError();
  if (!out.limit_error.empty()) {
    out.matches.clear();
    out.bad_pattern = false;
  }
  return out;
}

std::optional<bool> MatchGlobComponent(std::string_view pattern, std::string_view name) {
  const GlobLimits limits;
  ComponentMatcher matcher(limits.max_steps_per_name, limits.max_match_steps);
  Match m = matcher.MatchName(pattern, name);
  if (m == Match::Bad || matcher.exhausted()) return std::nullopt;
  return m == Match::Yes;
}

}  // namespace cw::hclfuncs
