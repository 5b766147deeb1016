// A logger that keeps its JSON records in memory, for checking log lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/logger/logger.h"

namespace cw::server {

class CapturedLog {
 public:
  explicit CapturedLog(logger::LogLevel level = logger::kDebug) {
    auto sink = std::make_unique<MemorySink>(&lines_);
    logger_ = logger::NewJsonLogger(std::move(sink), level);
  }
  logger::Logger& get() { return *logger_; }

  // Every record whose "msg" is msg, parsed.
  std::vector<nlohmann::ordered_json> With(const std::string& msg) const {
    std::vector<nlohmann::ordered_json> out;
    for (const std::string& line : lines_) {
      auto j = nlohmann::ordered_json::parse(line, nullptr, false);
      if (!j.is_discarded() && j.value("msg", "") == msg) out.push_back(j);
    }
    return out;
  }
  void Clear() { lines_.clear(); }
  // Every record as written.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  struct MemorySink : logger::Sink {
    explicit MemorySink(std::vector<std::string>* lines) : lines(lines) {}
    bool Write(std::string_view record) override {
      lines->emplace_back(record);
      return true;
    }
    std::optional<std::string> Close() override { return std::nullopt; }
    std::vector<std::string>* lines;
  };

  std::vector<std::string> lines_;
  std::unique_ptr<logger::Logger> logger_;
};

}  // namespace cw::server
