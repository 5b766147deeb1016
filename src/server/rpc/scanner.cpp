// A buffered frame scanner over a byte source.
#include "server/rpc/scanner.h"

#include <algorithm>
#include <cstring>

namespace cw::rpc {
namespace {
// Size of the first buffer allocation; neither reserve nor the drop path gives a buffer smaller
// than this.
constexpr size_t kInitialBufferSize = 4096;
}

// The lambda holds a reference to `in`, so the stream must outlive the returned ReadFunc. A short
// read sets eof and fail but still returns its gcount; the next call then sees !good() and returns
// 0, which Scan takes as end of input.
ReadFunc StreamReader(std::istream& in) {
  return [&in](char* buffer, size_t capacity) -> std::ptrdiff_t {
    if (!in.good()) return in.bad() ? -1 : 0;
    in.read(buffer, static_cast<std::streamsize>(capacity));
    if (in.bad()) return -1;
    return static_cast<std::ptrdiff_t>(in.gcount());
  };
}

Scanner::Scanner(ReadFunc read, uint64_t maxContentLength)
    : read_(std::move(read)), maxContent_(maxContentLength) {}

// `need` counts bytes from start_. Example: a 4,096-byte buffer with start_ 3,000, end_ 4,000 and
// need 2,000 has only 1,096 bytes after start_ but enough room overall, so the 1,000 unread bytes
// move to the front; need 9,000 instead allocates max(9,000, 8,192, 4,096) = 9,000.
void Scanner::reserve(size_t need) {
  const size_t unread = end_ - start_;
  if (need <= buf_.size() - start_) return;
  if (need <= buf_.size()) {
    std::memmove(buf_.data(), buf_.data() + start_, unread);
  } else {
    // Doubling keeps small frames cheap; a large frame gets exactly what it needs at once.
    std::vector<char> bigger(std::max({need, buf_.size() * 2, kInitialBufferSize}));
    if (unread > 0) std::memcpy(bigger.data(), buf_.data() + start_, unread);
    buf_.swap(bigger);
  }
  start_ = 0;
  end_ = unread;
}

bool Scanner::Scan() {
  // Cleared on every call so that Token and Skipped describe only the result of this call.
  token_ = {};
  skipped_.reset();
  if (done_) return false;
  for (;;) {
    // The body of a skipped frame goes as it arrives.
    if (toDrop_ > 0) {
      const size_t drop = static_cast<size_t>(std::min<uint64_t>(toDrop_, end_ - start_));
      start_ += drop;
      toDrop_ -= drop;
    }
    // Frames already buffered come out first, even after the input has ended.
    size_t need = 0;
    if (toDrop_ == 0) {
      const std::string_view unread(buf_.data() + start_, end_ - start_);
      FrameHeader h = ReadHeader(unread);
      if (h.error) {
        err_ = std::move(h.error);
        done_ = true;
        return false;
      }
      if (h.complete && h.contentLength > maxContent_) {
        start_ += h.size;
        toDrop_ = h.contentLength;
        skipped_ = h.contentLength;
        return true;
      }
      if (h.complete && unread.size() - h.size >= h.contentLength) {
        const size_t total = h.size + static_cast<size_t>(h.contentLength);
        token_ = unread.substr(0, total);
        start_ += total;
        return true;
      }
      // With a complete header, room for the whole frame is asked for at once; without one, room
      // for one byte more than is buffered, so the next read has at least a byte of space.
      need = h.complete ? h.size + static_cast<size_t>(h.contentLength) : unread.size() + 1;
    }
    if (eof_) {
      unfinished_ = end_ - start_;
      done_ = true;
      return false;
    }
    // While a body is being dropped, the whole buffer takes the next read, since nothing buffered
    // needs to be kept.
    if (toDrop_ > 0) {
      start_ = end_ = 0;  // everything buffered has been dropped
      if (buf_.empty()) buf_.resize(kInitialBufferSize);
    } else {
      reserve(std::max(need, kInitialBufferSize));
    }
    std::ptrdiff_t n = read_(buf_.data() + end_, buf_.size() - end_);
    // A count larger than the room offered is treated like a read error. Neither case returns
    // here: the loop runs again so frames already buffered are still handed out before the eof_
    // branch stops the scanner.
    if (n < 0 || static_cast<size_t>(n) > buf_.size() - end_) {
      err_ = "read error";
      eof_ = true;
    } else if (n == 0) {
      eof_ = true;
    } else {
      end_ += static_cast<size_t>(n);
    }
  }
}

}  // namespace cw::rpc
