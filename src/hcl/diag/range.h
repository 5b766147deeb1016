// Source positions and ranges as HCL reports them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cw::hcl {

// A point in a source file: one-based line, one-based column counted in
// grapheme clusters, zero-based byte offset. {0,0,0} marks a position the
// parser left unset after an error.
struct Pos {
  int64_t line = 0;
  int64_t column = 0;
  int64_t byte = 0;

  friend bool operator==(const Pos&, const Pos&) = default;
};

// A half-open span [start, end) of one file. The file name is shared between
// every range of a parse so that ranges stay cheap to copy.
struct Range {
  std::shared_ptr<const std::string> filename;
  Pos start;
  Pos end;

  const std::string& Filename() const {
    static const std::string empty;
    return filename ? *filename : empty;
  }
  bool Empty() const { return start.byte == end.byte; }
  bool ContainsOffset(int64_t offset) const { return offset >= start.byte && offset < end.byte; }

  friend bool operator==(const Range& a, const Range& b) {
    return a.Filename() == b.Filename() && a.start == b.start && a.end == b.end;
  }
};

// The smallest range covering both a and b (file name taken from a).
Range RangeBetween(const Range& a, const Range& b);

}  // namespace cw::hcl
