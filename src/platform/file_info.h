// What a path names (kind and permission bits, links followed or not) and the entries of a directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw::platform {

enum class FileKind { Regular, Directory, Symlink, NamedPipe, Socket, BlockDevice, CharDevice, Other };

// The outcome of a status query. On failure `error` reads "stat PATH: reason"
// (or "lstat PATH: reason"), reason in lower case, and `notFound` tells
// whether the failure is that nothing exists at the path.
struct FileInfo {
  bool ok = false;
  bool notFound = false;
  FileKind kind = FileKind::Other;
  // The low twelve bits of a POSIX mode: rwx for owner, group and others,
  // plus set-user-id (04000), set-group-id (02000) and sticky (01000).
  unsigned permissions = 0;
  // Which file this is: equal (device, inode) pairs name the same file
  // whatever the path. Both 0 where the system does not tell.
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string error;
};

// The status of `path`, following symbolic links. Never throws.
FileInfo StatPath(const std::string& path);
// The status of `path` itself: a symbolic link reports FileKind::Symlink.
FileInfo LinkStatPath(const std::string& path);

// One directory entry, its kind as the entry itself is (links not followed).
struct DirEntry {
  std::string name;
  FileKind kind = FileKind::Other;
};

// The entries of the directory `path` in the order the file system gives
// them ("." and ".." left out). Stops after `maxEntries`, setting
// `truncated`. `ok` is false when the directory cannot be opened (the
// entries read before a later failure are kept).
struct DirListing {
  bool ok = false;
  bool truncated = false;
  std::vector<DirEntry> entries;
};
DirListing ListDirectory(const std::string& path, size_t maxEntries);

}  // namespace cw::platform
