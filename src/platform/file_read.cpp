// Whole-file reads with the C library, errors worded as the library's messages quote them.
#include "platform/file_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_status.h"

namespace cw::platform {
namespace {

std::string reason(int err) {
  std::string r = std::strerror(err);
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z') r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

}  // namespace

std::pair<std::string, Error> ReadFile(const std::string& path) {
  if (Stat(path).isDirectory) return {"", Error::New("read " + path + ": is a directory")};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {"", Error::New("open " + path + ": " + reason(errno))};
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) return {"", Error::New("read " + path + ": " + reason(err))};
  return {std::move(out), {}};
}

}  // namespace cw::platform
