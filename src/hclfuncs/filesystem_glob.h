// Globbing with "**" over the file system, with the reference glob library's rules and bounds of our own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::hclfuncs {

// How much one glob may do before it stops with an error: directory entries
// listed or followed, directory levels below the pattern's start, and steps
// of matching names against pattern components, per name and in all
// (alternatives and stars can make one match exponential; real patterns
// take tens of steps per name).
struct GlobLimits {
  size_t max_entries = 1'000'000;
  size_t max_depth = 256;
  size_t max_steps_per_name = 1'000'000;
  size_t max_match_steps = 100'000'000;
};

struct GlobOutcome {
  // The paths found (files, directories, and links as written), each once
  // per way the pattern reaches it, in walk order.
  std::vector<std::string> matches;
  // The pattern is malformed ("syntax error in pattern"). As in the
  // reference, this is only found while a malformed component is compared
  // with some name.
  bool bad_pattern = false;
  // Non-empty when a limit stopped the walk: what was exceeded.
  std::string limit_error;
};

// Every path matching `pattern`: '/'-separated components where "**" spans
// any number of directories, '*' any run of characters, '?' one character,
// "[a-z]" and "[^...]" classes, "{a,b}" alternatives and '\' escapes. "**"
// follows symbolic links to directories, except links back to a directory
// the walk is already inside. A relative pattern is matched from the
// working directory and gives relative paths.
GlobOutcome Glob(std::string_view pattern, const GlobLimits& limits = {});

// Whether `name` matches the single component `pattern`; nullopt when the
// pattern is found malformed on the way (or the match takes more than the
// default max_steps_per_name).
std::optional<bool> MatchGlobComponent(std::string_view pattern, std::string_view name);

}  // namespace cw::hclfuncs
