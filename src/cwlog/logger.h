// The library's leveled logger: fields, a replaceable formatter, any output, and sinks that log what is written to them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cwlog/formatter.h"
#include "cwlog/level.h"
#include "cwlog/record.h"
#include "support/error.h"
#include "support/goformat.h"

namespace cw::cwlog {

// A byte sink: the logger's output, or what Writer() hands out.
using Output = std::function<Error(std::string_view bytes)>;

// Standard error as an output.
Output StandardError();

class Logger;
using Option = std::function<void(Logger&)>;

// A leveled logger. Copies made by the With operations share their
// origin's output, threshold and formatter (changing one changes all);
// Clone makes an independent logger. Safe to use from several threads:
// records are rendered under the formatter's lock and written one at a
// time, so lines never interleave.
class Logger {
 public:
  // Output standard error, threshold "error", plain-text rendering, no fields.
  Logger();

  Logger Clone() const;

  template <class... A> void Debug(const A&... a) const { log(cwlog::Level::Debug, Sprint({FormatArg(a)...})); }
  template <class... A> void Debugf(std::string_view f, const A&... a) const { log(cwlog::Level::Debug, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Debugln(const A&... a) const { log(cwlog::Level::Debug, SprintWords({FormatArg(a)...})); }
  template <class... A> void Error(const A&... a) const { log(cwlog::Level::Error, Sprint({FormatArg(a)...})); }
  template <class... A> void Errorf(std::string_view f, const A&... a) const { log(cwlog::Level::Error, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Errorln(const A&... a) const { log(cwlog::Level::Error, SprintWords({FormatArg(a)...})); }
  std::shared_ptr<cwlog::Formatter> Formatter() const;
  template <class... A> void Info(const A&... a) const { log(cwlog::Level::Info, Sprint({FormatArg(a)...})); }
  template <class... A> void Infof(std::string_view f, const A&... a) const { log(cwlog::Level::Info, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Infoln(const A&... a) const { log(cwlog::Level::Info, SprintWords({FormatArg(a)...})); }
  // The threshold as a level.
  cwlog::Level Level() const;
  template <class... A> void Log(cwlog::Level l, const A&... a) const { log(l, Sprint({FormatArg(a)...})); }
  template <class... A> void Logf(cwlog::Level l, std::string_view f, const A&... a) const { log(l, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Logln(cwlog::Level l, const A&... a) const { log(l, SprintWords({FormatArg(a)...})); }
  template <class... A> void Print(const A&... a) const { Info(a...); }
  template <class... A> void Printf(std::string_view f, const A&... a) const { Infof(f, a...); }
  template <class... A> void Println(const A&... a) const { Infoln(a...); }
  void SetFormatter(std::shared_ptr<cwlog::Formatter> formatter);
  // Parses the name (ParseLevel) and sets the threshold; the parse error otherwise.
  cw::Error SetLevel(std::string_view name);
  void SetOptions(const std::vector<Option>& options);
  template <class... A> void Trace(const A&... a) const { log(cwlog::Level::Trace, Sprint({FormatArg(a)...})); }
  template <class... A> void Tracef(std::string_view f, const A&... a) const { log(cwlog::Level::Trace, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Traceln(const A&... a) const { log(cwlog::Level::Trace, SprintWords({FormatArg(a)...})); }
  template <class... A> void Warn(const A&... a) const { log(cwlog::Level::Warn, Sprint({FormatArg(a)...})); }
  template <class... A> void Warnf(std::string_view f, const A&... a) const { log(cwlog::Level::Warn, Sprintf(f, {FormatArg(a)...})); }
  template <class... A> void Warnln(const A&... a) const { log(cwlog::Level::Warn, SprintWords({FormatArg(a)...})); }
  // A copy with the field "error" set to the error's text.
  Logger WithError(const cw::Error& err) const;
  Logger WithField(std::string key, FieldValue value) const;
  Logger WithFields(const Fields& fields) const;
  // A clone with the options applied; the logger itself when none are given.
  Logger WithOptions(const std::vector<Option>& options) const;
  // A copy whose records carry `time` instead of the time of logging.
  Logger WithTime(platform::TimePoint time) const;
  // A sink whose lines are logged at "error" / at `level`.
  Output Writer() const;
  Output WriterLevel(cwlog::Level level) const;

  // Option helpers.
  void setOutput(Output out);
  void setThreshold(int number);

  const Fields& fields() const { return fields_; }

 private:
  struct Core {
    std::mutex mu;
    Output out;
    int threshold;
    std::shared_ptr<cwlog::Formatter> formatter;
  };
  void log(cwlog::Level level, std::string_view message) const;

  std::shared_ptr<Core> core_;
  Fields fields_;
  std::optional<platform::TimePoint> time_;
};

// New(options...): a logger as Logger() makes it, with the options applied in order.
Logger New(const std::vector<Option>& options = {});

Option WithOutput(Output out);
Option WithLevel(Level level);
Option WithFormatter(std::shared_ptr<Formatter> formatter);

// The library's standard logger (made with no options), used by parsers and
// line writers that are given no other.
const Logger& StandardLogger();

}  // namespace cw::cwlog
