// Source positions and ranges as HCL reports them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw::hcl {

// A point in a source file: one-based line, one-based column counted in
// grapheme clusters, zero-based byte offset. {0,0,0} marks a position the
// parser left unset after an error. 32 bits each: a parse makes ranges by
// the hundred thousand, and the lexer refuses texts beyond kMaxSourceBytes,
// so no position of a parse can overflow.
struct Pos {
  int32_t line = 0;
  int32_t column = 0;
  int32_t byte = 0;

  friend bool operator==(const Pos&, const Pos&) = default;
};

// The largest text the lexer accepts, leaving room for a position just past
// its end.
inline constexpr int64_t kMaxSourceBytes = (int64_t{1} << 31) - 2;

// The name of a source file as ranges carry it: a pointer to the one copy
// of that name kept for the life of the process. A parse makes a range per
// token and node, so ranges must be plain data, cheap to copy; a server sees
// few distinct file names, so keeping each one forever costs little.
// Equal names are the same copy, so comparing is comparing pointers.
class FileName {
 public:
  // The empty name.
  FileName() = default;
  // The kept copy of `name`; safe to call from any thread.
  static FileName Intern(std::string_view name);

  const std::string& str() const;
  bool empty() const { return name_ == nullptr; }

  friend bool operator==(FileName a, FileName b) { return a.name_ == b.name_; }

 private:
  explicit FileName(const std::string* name) : name_(name) {}
  const std::string* name_ = nullptr;  // null for ""
};

// A half-open span [start, end) of one file.
struct Range {
  FileName filename;
  Pos start;
  Pos end;

  const std::string& Filename() const { return filename.str(); }
  bool Empty() const { return start.byte == end.byte; }
  bool ContainsOffset(int64_t offset) const { return offset >= start.byte && offset < end.byte; }

  friend bool operator==(const Range& a, const Range& b) = default;
};

// The smallest range covering both a and b (file name taken from a).
Range RangeBetween(const Range& a, const Range& b);

}  // namespace cw::hcl
