// Formatters render records as bytes; the placeholder formatter does it from a layout, such as the JSON line layout.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cwlog/record.h"
#include "support/error.h"

namespace cw::cwlog {

struct FormatResult {
  std::string bytes;
  Error error;
};

class Formatter {
 public:
  virtual ~Formatter() = default;
  virtual void DisableRelativePaths() = 0;
  virtual bool DisabledColors() const = 0;
  virtual bool DisabledOutput() const = 0;
  // The record's line (with its line break), or no bytes when nothing is
  // to be written.
  virtual FormatResult Format(const Record& record) = 0;
  virtual Error SetBaseDir(std::string dir) = 0;
  virtual Error SetCustomFormat(std::string_view layout) = 0;
  virtual void SetDisabledColors(bool disabled) = 0;
  virtual void SetDisabledOutput(bool disabled) = 0;
  // A named layout; only "json" is known.
  virtual Error SetFormat(std::string_view name) = 0;
};

// Where a placeholder takes its piece of text from.
enum class PlaceholderSource { PlainText, Time, Level, Message, Field };

// The options a placeholder applies to its value, in list order.
enum class OptionKind { Content, TimeFormat, LevelFormat, PathFormat, Escape, Case, Width, Align, Prefix, Suffix, Color };

struct PlaceholderOption {
  OptionKind kind;
  // Content/Prefix/Suffix: the text. TimeFormat: "RFC3339". LevelFormat:
  // "full", "short", "tiny". PathFormat: "" (unchanged), "filename",
  // "relative". Escape: "json". Case: "upper", "lower". Width: a decimal.
  // Align: "left", "right", "center". Color: "disable".
  std::string value;
};

// A named source of one piece of a record's text. Its option list starts
// as the common list (content, escape, case, width, align, prefix, suffix,
// color) preceded by the source's own option (time, level or path format);
// the options given replace those of the same kind in place, others are
// appended.
class Placeholder {
 public:
  Placeholder(PlaceholderSource source, std::string name, std::vector<PlaceholderOption> options);

  static Placeholder PlainText(std::string text);
  static Placeholder Time(std::vector<PlaceholderOption> options);
  static Placeholder LevelName(std::vector<PlaceholderOption> options);
  static Placeholder Message(std::vector<PlaceholderOption> options);
  static Placeholder Field(std::string name, std::vector<PlaceholderOption> options);

  // This placeholder's text for `record`; "" when an option yields an empty
  // value (then the remaining options, prefix and suffix included, are skipped).
  std::string Render(const Record& record, std::string_view baseDir, bool relativePaths) const;

  PlaceholderSource source() const { return source_; }
  const std::vector<PlaceholderOption>& options() const { return options_; }

 private:
  PlaceholderSource source_;
  std::string name_;  // the field's name, or the plain text
  std::vector<PlaceholderOption> options_;
};

using Placeholders = std::vector<Placeholder>;

// The JSON line layout: {"time":"...", "level":"...", "working-dir":"...",
// "tf-path":"...", "tf-command-args":[...], "msg":"..."}; absent or empty
// fields contribute no pair.
Placeholders NewJSONFormatPlaceholders();

// The formatter of a layout. Rendering is serialised by its lock.
class PlaceholderFormatter : public Formatter {
 public:
  explicit PlaceholderFormatter(Placeholders placeholders = {}) : placeholders_(std::move(placeholders)) {}

  void DisableRelativePaths() override;
  bool DisabledColors() const override;
  bool DisabledOutput() const override;
  FormatResult Format(const Record& record) override;
  Error SetBaseDir(std::string dir) override;
  Error SetCustomFormat(std::string_view layout) override;
  void SetDisabledColors(bool disabled) override;
  void SetDisabledOutput(bool disabled) override;
  Error SetFormat(std::string_view name) override;

 private:
  mutable std::mutex mu_;
  bool relativePaths_ = false;
  std::string baseDir_;
  Placeholders placeholders_;
  bool disabledColors_ = false;
  bool disabledOutput_ = false;
};

// A formatter with the JSON line layout, as the language server uses.
std::shared_ptr<Formatter> NewJSONFormatter();

}  // namespace cw::cwlog
