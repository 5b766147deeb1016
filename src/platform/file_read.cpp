// Whole-file reads: regular files only and bounded, errors worded as the library's messages quote them.
#include "platform/file_read.h"

#include "platform/file_stream.h"

namespace cw::platform {

std::pair<std::string, Error> ReadFile(const std::string& path) {
  auto [content, failure] = ReadRegularFile(path, kMaxReadFileBytes);
  if (failure) return {"", Error::New(failure.message)};
  return {std::move(content), {}};
}

}  // namespace cw::platform
