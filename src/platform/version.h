// Semantic versions and version constraints in the syntax the IaC tools use ("~> 1.2, != 1.2.5").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::platform {

// A version: numeric segments (at least three, missing ones are 0), an
// optional pre-release and build metadata. Ordering ignores the metadata.
class Version {
 public:
  // Parses "1.2", "v1.2.3", "1.2.3-beta.1+build", "1.2.3beta". On failure
  // returns nullopt and sets *error to "Malformed version: <text>" (or the
  // segment's integer error).
  static std::optional<Version> Parse(std::string_view text, std::string* error);

  const std::vector<int64_t>& Segments() const { return segments_; }
  // How many segments the text spelled out.
  size_t WrittenSegments() const { return written_; }
  const std::string& Prerelease() const { return pre_; }
  const std::string& Metadata() const { return metadata_; }
  const std::string& Original() const { return original_; }

  // -1, 0 or 1. Segments first (missing trailing segments count as 0),
  // then a release ranks above any pre-release of it, and pre-releases
  // compare part by part (numeric parts below alphanumeric ones).
  int Compare(const Version& other) const;

 private:
  std::vector<int64_t> segments_;
  size_t written_ = 0;
  std::string pre_;
  std::string metadata_;
  std::string original_;
};

// A comma-separated list of constraints, each an operator ("", "=", "!=",
// ">", ">=", "<", "<=", "~>") and a version, blanks allowed around both.
class Constraints {
 public:
  // On failure returns nullopt and sets *error to "Malformed constraint:
  // <the piece as written>" (or the version's error).
  static std::optional<Constraints> Parse(std::string_view text, std::string* error);

  // True when the version satisfies every constraint. A pre-release only
  // satisfies an ordering or "~>" constraint whose own version is a
  // pre-release of the same segments.
  bool Check(const Version& v) const;

 private:
  enum class Op { Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual, Pessimistic };
  struct One {
    Op op;
    Version version;
  };
  static bool checkOne(const One& c, const Version& v);
  std::vector<One> list_;
};

}  // namespace cw::platform
