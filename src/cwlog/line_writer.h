// A byte sink that logs each message written to it, as the parser layer uses for diagnostics text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cwlog/logger.h"

namespace cw::cwlog {

// What the parse function makes of one message.
struct ParsedMessage {
  std::string message;
  std::optional<platform::TimePoint> time;
  std::optional<Level> level;
  cw::Error error;
};
using ParseFunc = std::function<ParsedMessage(std::string_view piece)>;

struct LineWriterOptions {
  Logger logger = StandardLogger();
  Level default_level = Level::Info;
  // Messages are cut at this text; empty: every write is one message.
  std::string separator;
  // Identity when empty: the piece itself, no time, no level.
  ParseFunc parse;
};

class LineWriter {
 public:
  explicit LineWriter(LineWriterOptions options = {}) : options_(std::move(options)) {}

  // Logs every non-empty piece; a parse failure ends the write with that
  // error. A message with a colour escape gets the colour reset appended.
  cw::Error Write(std::string_view bytes) const;
  // This writer as an output.
  Output AsOutput() const;

 private:
  LineWriterOptions options_;
};

}  // namespace cw::cwlog
