// The server's leveled log: JSON lines to a file or text lines on standard error.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace cw::logger {

// A signed level; a record is written when its level is at least the logger's.
using LogLevel = int64_t;
inline constexpr LogLevel kDebug = -4;
inline constexpr LogLevel kInfo = 0;
inline constexpr LogLevel kWarn = 4;
inline constexpr LogLevel kError = 8;

// "DEBUG", "INFO", "WARN", "ERROR", or the nearest named level below with the distance
// appended ("INFO+2", "ERROR+1"); levels below DEBUG count down from it ("DEBUG-1").
std::string LevelName(LogLevel level);

// An error value to log: written as its text.
struct Err {
  std::string text;
};

// One logged value. Strings are views that must outlive the logging call only.
class Value {
 public:
  struct ErrorText {
    std::string text;
  };
  using Storage = std::variant<std::string_view, int64_t, uint64_t, double, bool, ErrorText,
                               nlohmann::ordered_json>;

  Value() = default;
  explicit Value(Storage s) : storage_(std::move(s)) {}
  const Storage& storage() const { return storage_; }

 private:
  Storage storage_;
};

template <class T>
concept HasErrorMethod = requires(const T& t) {
  { t.Error() } -> std::convertible_to<std::string>;
};

// Converts any loggable value: text, numbers, booleans, error values (Err, std::error_code,
// exceptions, anything with an Error() method) as their text, nullopt and null pointers as
// null, and anything else that has a JSON form as that JSON.
template <class T>
Value ToValue(const T& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return Value(Value::Storage(std::in_place_type<bool>, v));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return Value(Value::Storage(std::in_place_type<int64_t>, static_cast<int64_t>(v)));
  } else if constexpr (std::is_integral_v<U>) {
    return Value(Value::Storage(std::in_place_type<uint64_t>, static_cast<uint64_t>(v)));
  } else if constexpr (std::is_floating_point_v<U>) {
    return Value(Value::Storage(std::in_place_type<double>, static_cast<double>(v)));
  } else if constexpr (std::is_null_pointer_v<U>) {
    return Value(Value::Storage(std::in_place_type<nlohmann::ordered_json>, nullptr));
  } else if constexpr (std::is_pointer_v<U> && std::is_convertible_v<U, const char*>) {
    if (v == nullptr)
      return Value(Value::Storage(std::in_place_type<nlohmann::ordered_json>, nullptr));
    return Value(Value::Storage(std::in_place_type<std::string_view>, std::string_view(v)));
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return Value(Value::Storage(std::in_place_type<std::string_view>, std::string_view(v)));
  } else if constexpr (std::is_same_v<U, Err>) {
    return Value(Value::Storage(Value::ErrorText{v.text}));
  } else if constexpr (std::is_same_v<U, std::error_code>) {
    return Value(Value::Storage(Value::ErrorText{v.message()}));
  } else if constexpr (std::is_base_of_v<std::exception, U>) {
    return Value(Value::Storage(Value::ErrorText{v.what()}));
  } else if constexpr (HasErrorMethod<U>) {
    return Value(Value::Storage(Value::ErrorText{std::string(v.Error())}));
  } else {
    return Value(
        Value::Storage(std::in_place_type<nlohmann::ordered_json>, nlohmann::ordered_json(v)));
  }
}

template <class T>
Value ToValue(const std::optional<T>& v) {
  if (!v) return Value(Value::Storage(std::in_place_type<nlohmann::ordered_json>, nullptr));
  return ToValue(*v);
}

struct Attr {
  std::string_view key;
  Value value;
};

namespace detail {
inline void FillAttrs(Attr*) {}
template <class K, class V, class... Rest>
void FillAttrs(Attr* out, const K& key, const V& value, const Rest&... rest) {
  out->key = std::string_view(key);
  out->value = ToValue(value);
  FillAttrs(out + 1, rest...);
}
}  // namespace detail

// A byte sink for whole log records; writes are serialised, one write per record.
class Sink {
 public:
  virtual ~Sink() = default;
  // Writes one record; returns false when the write failed.
  virtual bool Write(std::string_view record) = 0;
  // Closes the sink; returns the failure text, or nullopt.
  virtual std::optional<std::string> Close() = 0;
};

// The logging interface every part of the server uses. Messages take alternating key/value
// pairs: Debug("Opened", "URI", uri, "Version", 3). Values are converted only when the record
// is written, so disabled debug lines cost a level comparison.
class Logger {
 public:
  virtual ~Logger() = default;

  // Closes the log file; nullopt when logging to standard error.
  virtual std::optional<std::string> Close() = 0;

  template <class... KV>
  void Debug(std::string_view msg, const KV&... kv) {
    log(kDebug, msg, kv...);
  }
  template <class... KV>
  void Error(std::string_view msg, const KV&... kv) {
    log(kError, msg, kv...);
  }
  template <class... KV>
  void Info(std::string_view msg, const KV&... kv) {
    log(kInfo, msg, kv...);
  }
  // The level the logger was made with.
  virtual LogLevel Level() const = 0;
  template <class... KV>
  void Warn(std::string_view msg, const KV&... kv) {
    log(kWarn, msg, kv...);
  }
  // The log file, for other writers of JSON lines into it; nullptr when logging to stderr.
  virtual Sink* Writer() = 0;

  bool Enabled(LogLevel level) const { return level >= Level(); }
  // Writes one record if `level` is enabled.
  virtual void Write(LogLevel level, std::string_view msg, std::span<const Attr> attrs) = 0;

  template <class... KV>
  void Log(LogLevel level, std::string_view msg, const KV&... kv) {
    log(level, msg, kv...);
  }

 private:
  template <class... KV>
  void log(LogLevel level, std::string_view msg, const KV&... kv) {
    static_assert(sizeof...(KV) % 2 == 0, "key/value pairs must alternate");
    if (!Enabled(level)) return;
    if constexpr (sizeof...(KV) == 0) {
      Write(level, msg, {});
    } else {
      Attr attrs[sizeof...(KV) / 2] = {};
      detail::FillAttrs(attrs, kv...);
      Write(level, msg, attrs);
    }
  }
};

// Opens the log: appends JSON lines to `fileName` (created 0666 before the umask, never
// truncated) or, when `fileName` is empty, writes text lines to standard error. Returns the
// logger, or the reason the file could not be opened.
struct OpenResult {
  std::unique_ptr<Logger> logger;
  std::optional<std::string> error;
};
OpenResult OpenLogger(const std::string& fileName, LogLevel level);

// Like OpenLogger, but when the file cannot be opened logs "Failed to open log file" on
// standard error and ends the process with status 1.
std::unique_ptr<Logger> NewLogger(const std::string& fileName, LogLevel level);

// A logger writing JSON lines into `sink` (for tests and embedding).
std::unique_ptr<Logger> NewJsonLogger(std::unique_ptr<Sink> sink, LogLevel level);

// The process's default log, used before the server's own logger exists: one line on
// standard error, "2006/01/02 15:04:05 LEVEL message key=value ...".
template <class... KV>
void LogDefault(LogLevel level, std::string_view msg, const KV&... kv);
void WriteDefault(LogLevel level, std::string_view msg, std::span<const Attr> attrs);

template <class... KV>
void LogDefault(LogLevel level, std::string_view msg, const KV&... kv) {
  static_assert(sizeof...(KV) % 2 == 0, "key/value pairs must alternate");
  if constexpr (sizeof...(KV) == 0) {
    WriteDefault(level, msg, {});
  } else {
    Attr attrs[sizeof...(KV) / 2] = {};
    detail::FillAttrs(attrs, kv...);
    WriteDefault(level, msg, attrs);
  }
}

}  // namespace cw::logger
