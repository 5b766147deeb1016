// File-status queries through std::filesystem, errors as values.
#include "platform/file_status.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace cw::platform {

// Every failure, including a missing path, returns early with exists false. Success leaves error
// empty, and modTimeMicros is filled only when the time query also works.
FileStatus Stat(const std::string& path) {
  FileStatus result;
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(path, ec);
  // A path that status reports as not existing counts as a failure even without an error code. In
  // that case the reason text is supplied here, because ec has no message.
  if (ec || !std::filesystem::exists(st)) {
    std::string reason = ec ? ec.message() : "no such file or directory";
    // Only the first ASCII letter is lowered, so "No such file or directory" becomes "no such file
    // or directory".
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') {
      reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    result.error = "stat " + path + ": " + reason;
    // Permission and other system errors leave notFound false; only a missing entry sets it.
    result.notFound = !ec || ec == std::errc::no_such_file_or_directory;
    return result;
  }
  result.exists = true;
  result.isDirectory = std::filesystem::is_directory(st);
  // If this second query fails, exists stays true and modTimeMicros stays 0, with no error
  // recorded.
  std::filesystem::file_time_type written = std::filesystem::last_write_time(path, ec);
  if (!ec) {
    // file_clock has its own epoch; to_sys converts to the system clock before microseconds are
    // counted.
    auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    result.modTimeMicros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
  }
  return result;
}

}  // namespace cw::platform
