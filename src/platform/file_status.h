// File-status queries: whether a path names something, without reading it.
#pragma once

#include <cstdint>
#include <string>

namespace cw::platform {

// What a status query found. `error` is empty on success, else a message of
// the form "stat <path>: <reason>" (reason in lower case, e.g. "no such file
// or directory").
struct FileStatus {
  bool exists = false;
  bool isDirectory = false;
  // True when the failure is that nothing exists at the path.
  bool notFound = false;
  // Last modification, microseconds since the Unix epoch (0 on failure).
  int64_t modTimeMicros = 0;
  std::string error;
};

// Queries the file system for `path` (following symbolic links). Never throws.
FileStatus Stat(const std::string& path);

}  // namespace cw::platform
