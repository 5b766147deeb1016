// Bounded reads of regular files: POSIX descriptors opened without blocking, checked before reading.
#include "platform/file_stream.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <cstdio>
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cw::platform {
namespace {

// Turns the strerror text into the lower-case form used in messages, e.g. "Permission denied"
// becomes "permission denied".
std::string reason(int err) {
  std::string r = std::strerror(err);
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z') r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

// notFound stays false unless the caller passes it; only Open failures caused by ENOENT pass true.
FileReadFailure failure(FileReadFailure::Kind kind, std::string message, bool notFound = false) {
  FileReadFailure f;
  f.kind = kind;
  f.notFound = notFound;
  f.message = std::move(message);
  return f;
}

// With maxBytes 1048576 the message is "read PATH: the file is larger than 1048576 bytes".
FileReadFailure tooLarge(const std::string& path, uint64_t maxBytes) {
  return failure(FileReadFailure::Kind::TooLarge,
                 "read " + path + ": the file is larger than " + std::to_string(maxBytes) + " bytes");
}

}  // namespace

#ifdef _WIN32

// The type is checked by path before fopen, so the check and the open are two separate look-ups of
// the name.
FileReadFailure StreamFile(const std::string& path, const std::function<void(std::string_view)>& sink,
                           uint64_t maxBytes) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  // A failed status gives a type other than not_found, directory or regular, so it falls through
  // to "not a regular file" below.
  if (st.type() == std::filesystem::file_type::not_found) {
    return failure(FileReadFailure::Kind::Open, "open " + path + ": no such file or directory", true);
  }
  if (st.type() == std::filesystem::file_type::directory) {
    return failure(FileReadFailure::Kind::Read, "read " + path + ": is a directory");
  }
  if (st.type() != std::filesystem::file_type::regular) {
    return failure(FileReadFailure::Kind::Read, "read " + path + ": not a regular file");
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return failure(FileReadFailure::Kind::Open, "open " + path + ": " + reason(errno), errno == ENOENT);
  char buf[65536];
  uint64_t total = 0;
  size_t n;
  // No size is known up front here. Chunks already passed to sink stay delivered when a later
  // chunk pushes the total past maxBytes; that chunk itself is never passed on.
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    total += n;
    if (total > maxBytes) {
      std::fclose(f);
      return tooLarge(path, maxBytes);
    }
    sink(std::string_view(buf, n));
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // fread's error carries no errno to report, so the reason is fixed text.
  if (failed) return failure(FileReadFailure::Kind::Read, "read " + path + ": input/output error");
  return {};
}

#else

// The type is taken from the opened descriptor with fstat, so the check describes exactly the file
// that will be read.
FileReadFailure StreamFile(const std::string& path, const std::function<void(std::string_view)>& sink,
                           uint64_t maxBytes) {
  // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    return failure(FileReadFailure::Kind::Open, "open " + path + ": " + reason(err), err == ENOENT);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return failure(FileReadFailure::Kind::Read, "read " + path + ": " + reason(err));
  }
  // A directory gets its own reason; pipes, sockets and devices all share "not a regular file".
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return failure(FileReadFailure::Kind::Read,
                   "read " + path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
  }
  // This rejects an oversized file before any byte reaches sink. The running total below is still
  // needed, because the file can grow after fstat.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return tooLarge(path, maxBytes);
  }
  char buf[65536];
  uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return failure(FileReadFailure::Kind::Read, "read " + path + ": " + reason(err));
    }
    // A read of zero bytes is end of file and the only normal way out of the loop.
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    // For example, with maxBytes 100 and a file that grew to 150 bytes, the first chunk brings the
    // total to 150, so TooLarge is returned and sink never sees those bytes.
    if (total > maxBytes) {
      ::close(fd);
      return tooLarge(path, maxBytes);
    }
    // The view points into a buffer that the next read overwrites, so sink must copy what it
    // keeps; each chunk is at most 65536 bytes.
    sink(std::string_view(buf, static_cast<size_t>(n)));
  }
  ::close(fd);
  return {};
}

#endif

std::pair<std::string, FileReadFailure> ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  std::string out;
  FileReadFailure f = StreamFile(path, [&out](std::string_view chunk) { out.append(chunk); }, maxBytes);
  // StreamFile may already have appended chunks before failing, so the text is dropped and a
  // failure always comes with an empty string.
  if (f) out.clear();
  return {std::move(out), std::move(f)};
}

}  // namespace cw::platform
