// A buffered frame scanner over a byte source, with a buffer that grows up to one frame limit.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/rpc/framing.h"

namespace cw::rpc {

// Reads up to `capacity` bytes into `buffer`; returns the count, 0 at end of input, or a
// negative number on a read error.
using ReadFunc = std::function<std::ptrdiff_t(char* buffer, size_t capacity)>;

// A ReadFunc over a stream (tests, pipes opened as streams).
ReadFunc StreamReader(std::istream& in);

// Cuts the input into frames with Split. The unread input is kept in a buffer that starts at
// 4,096 bytes and doubles as needed up to kMaxFrameSize; a frame that does not fit stops the
// scanner, as do end of input, a read error and a framing error. Bytes after a frame stay in
// the buffer and are framed before more input is read.
class Scanner {
 public:
  explicit Scanner(ReadFunc read, size_t maxFrameSize = kMaxFrameSize);

  // Advances to the next frame; false once the scanner has stopped (for good).
  bool Scan();
  // The current frame; valid until the next call of Scan.
  std::string_view Token() const { return token_; }
  // Why the scanner stopped: nullopt at a clean end of input, else the failure text
  // ("token too long" for an oversized frame).
  const std::optional<std::string>& Err() const { return err_; }

 private:
  ReadFunc read_;
  size_t max_;
  std::vector<char> buf_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  std::string_view token_;
  std::optional<std::string> err_;
};

}  // namespace cw::rpc
