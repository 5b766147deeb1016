// The structured logger and its file and standard-error sinks.
#include "server/logger/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "server/logger/format.h"

namespace cw::logger {
namespace {

// A file descriptor written whole records at a time. Records from different threads never
// interleave: each record is written under the lock, with one write call unless the
// kernel accepts only part of it.
class FdSink : public Sink {
 public:
  FdSink(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdSink() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  bool Write(std::string_view record) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0) return false;
    while (!record.empty()) {
      ssize_t n = ::write(fd_, record.data(), record.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      record.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  std::optional<std::string> Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!owned_ || fd_ < 0) return std::nullopt;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::string("close: ") + std::strerror(errno);
    return std::nullopt;
  }

 private:
  std::mutex mu_;
  int fd_;
  bool owned_;
};

Sink& stderrSink() {
  static FdSink sink(2, false);
  return sink;
}

class StructuredLogger : public Logger {
 public:
  StructuredLogger(std::unique_ptr<Sink> file, LogLevel level)
      : file_(std::move(file)), level_(level) {}

  std::optional<std::string> Close() override {
    if (!file_) return std::nullopt;
    return file_->Close();
  }
  LogLevel Level() const override { return level_; }
  Sink* Writer() override { return file_.get(); }

  void Write(LogLevel level, std::string_view msg, std::span<const Attr> attrs) override {
    if (!Enabled(level)) return;
    auto now = std::chrono::system_clock::now();
    // A failed write of a log record is ignored: the log must never stop the server.
    if (file_) {
      file_->Write(FormatJsonLine(now, level, msg, attrs));
    } else {
      stderrSink().Write(FormatTextLine(now, level, msg, attrs));
    }
  }

 private:
  std::unique_ptr<Sink> file_;
  LogLevel level_;
};

}  // namespace

OpenResult OpenLogger(const std::string& fileName, LogLevel level) {
  if (fileName.empty()) return {std::make_unique<StructuredLogger>(nullptr, level), std::nullopt};
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, "open " + fileName + ": " + std::strerror(errno)};
  return {std::make_unique<StructuredLogger>(std::make_unique<FdSink>(fd, true), level),
          std::nullopt};
}

std::unique_ptr<Logger> NewLogger(const std::string& fileName, LogLevel level) {
  OpenResult r = OpenLogger(fileName, level);
  if (!r.logger) {
    LogDefault(kError, "Failed to open log file", "error", Err{r.error.value_or("")});
    std::exit(1);
  }
  return std::move(r.logger);
}

std::unique_ptr<Logger> NewJsonLogger(std::unique_ptr<Sink> sink, LogLevel level) {
  return std::make_unique<StructuredLogger>(std::move(sink), level);
}

void WriteDefault(LogLevel level, std::string_view msg, std::span<const Attr> attrs) {
  stderrSink().Write(FormatDefaultLine(std::chrono::system_clock::now(), level, msg, attrs));
}

}  // namespace cw::logger
