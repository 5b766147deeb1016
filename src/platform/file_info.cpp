// Status queries through the system calls, directory listings through std::filesystem; errors as values.
#include "platform/file_info.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace cw::platform {
namespace {

namespace fs = std::filesystem;

// Unknown, none and not_found statuses all become Other.
FileKind kindOf(fs::file_type t) {
  switch (t) {
    case fs::file_type::regular: return FileKind::Regular;
    case fs::file_type::directory: return FileKind::Directory;
    case fs::file_type::symlink: return FileKind::Symlink;
    case fs::file_type::fifo: return FileKind::NamedPipe;
    case fs::file_type::socket: return FileKind::Socket;
    case fs::file_type::block: return FileKind::BlockDevice;
    case fs::file_type::character: return FileKind::CharDevice;
    default: return FileKind::Other;
  }
}

// Makes system messages match the lower-case reason the header promises: "No such file or
// directory" becomes "no such file or directory".
std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

#ifdef _WIN32

// Here `device` and `inode` stay 0, and std::filesystem decides what counts as not found.
FileInfo query(const std::string& path, bool follow) {
  FileInfo info;
  std::error_code ec;
  fs::file_status st = follow ? fs::status(path, ec) : fs::symlink_status(path, ec);
  const char* op = follow ? "stat " : "lstat ";
  if (ec || st.type() == fs::file_type::not_found) {
    info.notFound = st.type() == fs::file_type::not_found;
    info.error = op + path + ": " + (ec ? lowerFirst(ec.message()) : "no such file or directory");
    return info;
  }
  info.ok = true;
  info.kind = kindOf(st.type());
  // Only the low twelve mode bits are kept: permissions plus set-id and sticky.
  info.permissions = static_cast<unsigned>(st.permissions()) & 07777u;
  return info;
}

#else

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Symlink;
  if (S_ISFIFO(mode)) return FileKind::NamedPipe;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISCHR(mode)) return FileKind::CharDevice;
  return FileKind::Other;
}

// The system calls themselves rather than std::filesystem, which folds "not
// a directory" into "not found"; callers tell the two apart.
FileInfo query(const std::string& path, bool follow) {
  FileInfo info;
  struct stat st;
  int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    // errno is saved at once, because building the message below may change it.
    int err = errno;
    // Only ENOENT counts as not found; "not a directory" (ENOTDIR) stays an ordinary error with
    // `notFound` false.
    info.notFound = err == ENOENT;
    info.error = (follow ? "stat " : "lstat ") + path + ": " + lowerFirst(std::strerror(err));
    return info;
  }
  info.ok = true;
  info.kind = kindOfMode(st.st_mode);
  info.permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  return info;
}

#endif

}  // namespace

FileInfo StatPath(const std::string& path) { return query(path, true); }
FileInfo LinkStatPath(const std::string& path) { return query(path, false); }

DirListing ListDirectory(const std::string& path, size_t maxEntries) {
  DirListing listing;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  // A directory that cannot be opened gives `ok` false with no entries.
  if (ec) return listing;
  listing.ok = true;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A failed step ends the listing early, but `ok` stays true and the entries already read are
    // kept.
    if (ec) break;
    // The check comes before adding, so `truncated` is set only when a further entry exists. With
    // `maxEntries` 2, three entries give two and true, while exactly two give two and false.
    if (listing.entries.size() >= maxEntries) {
      listing.truncated = true;
      break;
    }
    std::error_code kindError;
    // symlink_status reports a link as Symlink rather than as its target. An entry whose kind
    // cannot be read is still listed, as Other.
    fs::file_status st = it->symlink_status(kindError);
    listing.entries.push_back({it->path().filename().string(), kindError ? FileKind::Other : kindOf(st.type())});
  }
  return listing;
}

}  // namespace cw::platform
