// A buffered frame scanner over a byte source: frames of any size up to a limit come out
// whole, larger ones are read past.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Cuts the input into frames (ReadHeader, Split). The unread input is kept in a buffer that
// starts at 4,096 bytes and grows to hold the frame being read. A frame whose body is longer
// than `maxContentLength` is not kept: Scan reports it through Skipped and the bytes of its
// body are read and dropped as they come, so the frames after it are read as usual. The
// scanner stops at end of input, on a read error and on a framing error (a header that
// cannot be read leaves no way to find the next frame). Bytes after a frame stay in the
// buffer and are framed before more input is read.
class Scanner {
 public:
  explicit Scanner(ReadFunc read, uint64_t maxContentLength = kMaxContentLength);

  // Advances to the next frame or skipped frame; false once the scanner has stopped (for
  // good).
  bool Scan();
  // The current frame; valid until the next call of Scan. Empty after a skipped frame.
  std::string_view Token() const { return token_; }
  // The announced body length of the frame Scan just passed over because it is too large,
  // or nullopt when Scan returned a frame.
  std::optional<uint64_t> Skipped() const { return skipped_; }
  // Why the scanner stopped: nullopt at a clean end of input, else the failure text.
  const std::optional<std::string>& Err() const { return err_; }
  // Bytes of an incomplete frame that were left when the input ended (0 after a clean end).
  size_t Unfinished() const { return unfinished_; }

 private:
  // Makes room for `need` unread bytes in the buffer, keeping those already there.
  void reserve(size_t need);

  ReadFunc read_;
  uint64_t maxContent_;
  std::vector<char> buf_;
  size_t start_ = 0;
  size_t end_ = 0;
  uint64_t toDrop_ = 0;  // body bytes of a skipped frame still to read past
  bool eof_ = false;
  bool done_ = false;
  std::string_view token_;
  std::optional<uint64_t> skipped_;
  std::optional<std::string> err_;
  size_t unfinished_ = 0;
};

}  // namespace cw::rpc
