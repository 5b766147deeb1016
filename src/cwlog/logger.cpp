// Logging records: threshold check, rendering by the formatter (or plain text), one write per record.
#include "cwlog/logger.h"

#include <cstdio>

#include "support/json_text.h"

namespace cw::cwlog {
namespace {

// The rendering used while no formatter is set: `time=... level=... msg=...`
// and the fields as key=value, quoted when they hold blanks or quotes.
std::string plainText(const Record& r) {
  // A value stays bare only when it is non-empty and free of blanks, quotes, '=', newline, tab and
  // backslash. Anything else, the empty string included, is JSON-escaped inside quotes, so `a b`
  // becomes "a b" and an empty value becomes "".
  auto quoted = [](std::string_view s) {
    bool plain = !s.empty() && s.find_first_of(" \"=\n\t\\") == std::string_view::npos;
    if (plain) return std::string(s);
    std::string out = "\"";
    AppendJSONStringContent(out, s);
    return out + "\"";
  };
  std::string out = "time=" + quoted(platform::FormatRFC3339Local(r.time));
  out += " level=" + std::string(LevelName(r.level));
  out += " msg=" + quoted(r.message);
  // Fields come out in the map's key order.
  for (const auto& [k, v] : *r.fields) {
    out += " " + k + "=";
    if (const auto* s = std::get_if<std::string>(&v)) {
      out += quoted(*s);
    } else {
      std::string joined = "[";
      // List items are joined by single spaces inside brackets and the whole is quoted as one
      // value. For example, {"plan","-out"} becomes "[plan -out]", quoted because it holds a
      // blank.
      for (const auto& item : std::get<std::vector<std::string>>(v)) joined += (joined.size() > 1 ? " " : "") + item;
      out += quoted(joined + "]");
    }
  }
  return out + "\n";
}

}  // namespace

Output StandardError() {
  return [](std::string_view bytes) -> cw::Error {
    // A short write is reported as an error. The flush after each record pushes the line out at
    // once.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stderr) != bytes.size()) return cw::Error::New("short write to standard error");
    std::fflush(stderr);
    return {};
  };
}

Logger::Logger() : core_(std::make_shared<Core>()) {
  core_->out = StandardError();
  // The threshold is 4, so only stderr (2), stdout (3) and error (4) records pass.
  core_->threshold = LevelNumber(Level::Error);
}

Logger Logger::Clone() const {
  // `c` gets its own new core. The origin's settings are copied under the origin's lock so the
  // three are read consistently.
  Logger c;
  {
    std::lock_guard lock(core_->mu);
    c.core_->out = core_->out;
    c.core_->threshold = core_->threshold;
    c.core_->formatter = core_->formatter;
  }
  c.fields_ = fields_;
  c.time_ = time_;
  return c;
}

std::shared_ptr<Formatter> Logger::Formatter() const {
  std::lock_guard lock(core_->mu);
  return core_->formatter;
}

Level Logger::Level() const {
  std::lock_guard lock(core_->mu);
  // A threshold set to a number outside 2..8 reads back as Stderr.
  return LevelFromNumber(core_->threshold);
}

void Logger::SetFormatter(std::shared_ptr<cwlog::Formatter> formatter) {
  std::lock_guard lock(core_->mu);
  core_->formatter = std::move(formatter);
}

cw::Error Logger::SetLevel(std::string_view name) {
  ParsedLevel parsed = ParseLevel(name);
  if (parsed.error) return parsed.error;
  // On a parse error the threshold stays as it was.
  setThreshold(LevelNumber(parsed.level));
  return {};
}

void Logger::SetOptions(const std::vector<Option>& options) {
  for (const Option& o : options) o(*this);
}

Logger Logger::WithError(const cw::Error& err) const { return WithField("error", err.Message()); }

Logger Logger::WithField(std::string key, FieldValue value) const {
  Logger c = *this;
  // An existing key is overwritten. The copy still shares core_, so only its fields differ.
  c.fields_[std::move(key)] = std::move(value);
  return c;
}

Logger Logger::WithFields(const Fields& fields) const {
  Logger c = *this;
  for (const auto& [k, v] : fields) c.fields_[k] = v;
  return c;
}

Logger Logger::WithOptions(const std::vector<Option>& options) const {
  // With no options, the result shares the core. Otherwise the clone keeps the options from
  // changing the origin's output, threshold or formatter.
  if (options.empty()) return *this;
  Logger c = Clone();
  c.SetOptions(options);
  return c;
}

Logger Logger::WithTime(platform::TimePoint time) const {
  Logger c = *this;
  c.time_ = time;
  return c;
}

Output Logger::Writer() const { return WriterLevel(Level::Error); }

Output Logger::WriterLevel(cwlog::Level level) const {
  Logger self = *this;
  // The bytes are split at '\n', one trailing '\r' is trimmed and empty lines are skipped.
  // "a\r\n\nb" logs "a" and "b". The sink itself always returns no error.
  return [self, level](std::string_view bytes) -> cw::Error {
    size_t start = 0;
    while (start < bytes.size()) {
      size_t nl = bytes.find('\n', start);
      size_t end = nl == std::string_view::npos ? bytes.size() : nl;
      std::string_view line = bytes.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) self.log(level, line);
      start = end + 1;
    }
    return {};
  };
}

void Logger::setOutput(Output out) {
  std::lock_guard lock(core_->mu);
  core_->out = std::move(out);
}

void Logger::setThreshold(int number) {
  std::lock_guard lock(core_->mu);
  core_->threshold = number;
}

void Logger::log(cwlog::Level level, std::string_view message) const {
  std::lock_guard lock(core_->mu);
  // The lock is held through formatting and writing, so records go out one at a time. Levels above
  // the threshold and levels outside the table (number 0) are dropped. For example, threshold 6
  // (Info) passes Warn (5) but not Debug (7).
  if (LevelNumber(level) > core_->threshold || LevelNumber(level) == 0) return;
  // The record points at this logger's fields, which outlive the call.
  Record r{level, message, time_ ? *time_ : platform::Now(), &fields_};
  std::string bytes;
  if (core_->formatter) {
    FormatResult f = core_->formatter->Format(r);
    if (f.error) {
      // A formatting error is printed straight to standard error and the record is dropped.
      std::fprintf(stderr, "Failed to format log record: %s\n", f.error.Message().c_str());
      return;
    }
    bytes = std::move(f.bytes);
  } else {
    bytes = plainText(r);
  }
  // Nothing is written when the formatter returns no bytes or no output is set.
  if (bytes.empty() || !core_->out) return;
  // Write failures are reported on standard error, not returned to the caller.
  if (cw::Error e = core_->out(bytes)) std::fprintf(stderr, "Failed to write log record: %s\n", e.Message().c_str());
}

Logger New(const std::vector<Option>& options) {
  Logger l;
  // Options are applied in order, so a later option overrides an earlier one of the same kind.
  l.SetOptions(options);
  return l;
}

Option WithOutput(Output out) {
  // The output is copied into the option, so the option can be applied to several loggers.
  return [out = std::move(out)](Logger& l) { l.setOutput(out); };
}

Option WithLevel(Level level) {
  return [level](Logger& l) { l.setThreshold(LevelNumber(level)); };
}

Option WithFormatter(std::shared_ptr<Formatter> formatter) {
  return [formatter = std::move(formatter)](Logger& l) { l.SetFormatter(formatter); };
}

const Logger& StandardLogger() {
  // This is built once, on first call; the language makes that initialisation thread-safe.
  static const Logger standard;
  return standard;
}

}  // namespace cw::cwlog
