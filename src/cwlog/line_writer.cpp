// Cutting written text into messages and logging each.
#include "cwlog/line_writer.h"

namespace cw::cwlog {

cw::Error LineWriter::Write(std::string_view bytes) const {
  const std::string& sep = options_.separator;
  size_t start = 0;
  // The `<=` lets the empty piece after a final separator be visited and then skipped. With
  // "a\nb\n" and separator "\n", the pieces are "a", "b" and "", and only the first two are
  // logged.
  while (start <= bytes.size()) {
    size_t end = sep.empty() ? std::string_view::npos : bytes.find(sep, start);
    std::string_view piece = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) {
      ParsedMessage parsed = options_.parse ? options_.parse(piece) : ParsedMessage{std::string(piece), {}, {}, {}};
      if (parsed.error) return parsed.error;
      // The reset is appended so that a colour the message leaves open does not carry into later
      // output.
      if (parsed.message.find("\x1b[") != std::string::npos) parsed.message += "\x1b[0m";
      Logger logger = parsed.time ? options_.logger.WithTime(*parsed.time) : options_.logger;
      logger.Log(parsed.level.value_or(options_.default_level), parsed.message);
    }
    if (end == std::string_view::npos) break;
    start = end + sep.size();
  }
  return {};
}

Output LineWriter::AsOutput() const {
  // The writer is captured by value, so the output stays usable after this writer is gone; the
  // copied logger still shares its core.
  LineWriter self = *this;
  return [self](std::string_view bytes) { return self.Write(bytes); };
}

}  // namespace cw::cwlog
