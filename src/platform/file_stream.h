// Reading a file's bytes without blocking on special files or holding more than a bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace cw::platform {

// Why a read failed. Texts follow the file system's own reasons:
// "open PATH: no such file or directory", "read PATH: is a directory".
struct FileReadFailure {
  enum class Kind {
    None,
    Open,      // the file could not be opened (notFound: nothing is there)
    Read,      // opened, but its bytes could not be read: a directory, or not a regular file
    TooLarge,  // more bytes than the caller's bound
  };
  Kind kind = Kind::None;
  bool notFound = false;
  std::string message;

  explicit operator bool() const { return kind != Kind::None; }
};

// Passes the bytes of the regular file at `path` to `sink`, chunk by chunk.
// Only regular files are read (after following links): a directory gives
// "read PATH: is a directory", a pipe, socket or device "read PATH: not a
// regular file", so that a read can neither block on a pipe nor run on
// without end. More than `maxBytes` bytes gives TooLarge.
FileReadFailure StreamFile(const std::string& path, const std::function<void(std::string_view)>& sink,
                           uint64_t maxBytes = UINT64_MAX);

// The whole content of a regular file, as StreamFile reads it.
std::pair<std::string, FileReadFailure> ReadRegularFile(const std::string& path, uint64_t maxBytes);

}  // namespace cw::platform
