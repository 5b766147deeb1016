// A buffered frame scanner over a byte source.
#include "server/rpc/scanner.h"

#include <algorithm>
#include <cstring>

namespace cw::rpc {
namespace {
constexpr size_t kInitialBufferSize = 4096;
}

ReadFunc StreamReader(std::istream& in) {
  return [&in](char* buffer, size_t capacity) -> std::ptrdiff_t {
    if (!in.good()) return in.bad() ? -1 : 0;
    in.read(buffer, static_cast<std::streamsize>(capacity));
    if (in.bad()) return -1;
    return static_cast<std::ptrdiff_t>(in.gcount());
  };
}

Scanner::Scanner(ReadFunc read, size_t maxFrameSize)
    : read_(std::move(read)), max_(std::max<size_t>(maxFrameSize, 1)) {}

bool Scanner::Scan() {
  token_ = {};
  if (done_) return false;
  for (;;) {
    // Frames already buffered come out first, even after the input has ended.
    if (end_ > start_ || eof_) {
      SplitResult r = Split(std::string_view(buf_.data() + start_, end_ - start_), eof_);
      if (r.error) {
        err_ = std::move(r.error);
        done_ = true;
        return false;
      }
      if (r.advance > end_ - start_) {
        err_ = "frame split beyond the buffered input";
        done_ = true;
        return false;
      }
      start_ += r.advance;
      if (r.token) {
        token_ = *r.token;
        return true;
      }
      if (r.advance > 0) continue;
    }
    if (eof_) {
      done_ = true;
      return false;
    }
    // Move the unread input to the front when that frees enough room.
    if (start_ > 0 && (end_ == buf_.size() || start_ > buf_.size() / 2)) {
      std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (end_ == buf_.size()) {
      if (buf_.size() >= max_) {
        err_ = "token too long";
        done_ = true;
        return false;
      }
      size_t size = buf_.empty() ? kInitialBufferSize : buf_.size() * 2;
      size = std::min(size, max_);
      std::vector<char> bigger(size);
      if (end_ > start_) std::memcpy(bigger.data(), buf_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
      buf_.swap(bigger);
    }
    std::ptrdiff_t n = read_(buf_.data() + end_, buf_.size() - end_);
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
