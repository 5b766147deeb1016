// Placeholders, their options and the JSON line layout.
#include "cwlog/formatter.h"

#include <algorithm>

#include "platform/path.h"
#include "support/goformat.h"
#include "support/json_text.h"

namespace cw::cwlog {
namespace {

// The value a placeholder carries through its options: a text, or a list
// of texts until an escape turns it into one text.
struct Piece {
  std::string text;
  std::vector<std::string> list;
  bool isList = false;

  // An empty list counts as empty, and Render stops a placeholder at the first option that leaves
  // its value empty, so nothing of it is printed, not even its prefix or suffix.
  bool empty() const { return isList ? list.empty() : text.empty(); }
  // List items are joined with single spaces, e.g. {"a","b"} gives "a b"; Case, Width, Prefix,
  // Suffix and Color flatten a list through this.
  std::string joined() const {
    if (!isList) return text;
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? " " : "") + list[i];
    return out;
  }
};

// The defaults fix the order options run in: the source's own format option first, then Content,
// Escape, Case, Width, Align, Prefix, Suffix, Color; given kinds not listed here end up after
// Color.
std::vector<PlaceholderOption> commonOptions(PlaceholderSource source) {
  std::vector<PlaceholderOption> opts;
  switch (source) {
    case PlaceholderSource::Time: opts.push_back({OptionKind::TimeFormat, "RFC3339"}); break;
    case PlaceholderSource::Level: opts.push_back({OptionKind::LevelFormat, "full"}); break;
    case PlaceholderSource::Field: opts.push_back({OptionKind::PathFormat, ""}); break;
    default: break;
  }
  for (OptionKind k : {OptionKind::Content, OptionKind::Escape, OptionKind::Case, OptionKind::Width,
                       OptionKind::Align, OptionKind::Prefix, OptionKind::Suffix, OptionKind::Color})
    opts.push_back({k, ""});
  return opts;
}

// Drops each ESC [ digits-and-semicolons m sequence, e.g. ESC[31m red ESC[0m becomes "red"; an ESC
// that does not start a complete sequence stays.
std::string removeColors(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
      if (j < s.size() && s[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string jsonEscaped(std::string_view s) {
  std::string out;
  AppendJSONStringContent(out, s);
  return out;
}

void apply(const PlaceholderOption& opt, Piece& v, const Record& record, std::string_view baseDir,
           bool relativePaths) {
  switch (opt.kind) {
    case OptionKind::Content:
      if (!opt.value.empty()) v = Piece{opt.value, {}, false};
      return;
    // The option's value is not read: the time is always RFC3339 in local time.
    case OptionKind::TimeFormat:
      v = Piece{platform::FormatRFC3339Local(record.time), {}, false};
      return;
    case OptionKind::LevelFormat: {
      // Any value other than "short" or "tiny", empty included, gives the full name.
      LevelForm form = opt.value == "short" ? LevelForm::Short : opt.value == "tiny" ? LevelForm::Tiny : LevelForm::Full;
      v = Piece{std::string(LevelName(record.level, form)), {}, false};
      return;
    }
    case OptionKind::PathFormat:
      if (v.isList || opt.value.empty() || v.text.empty()) return;
      if (opt.value == "filename") {
        v.text = platform::Base(v.text);
      } else if (opt.value == "relative" && relativePaths && !baseDir.empty() && v.text.size() > baseDir.size() &&
                 v.text.compare(0, baseDir.size(), baseDir) == 0 && platform::IsSeparator(v.text[baseDir.size()])) {
        // Only a path under baseDir at a separator boundary is shortened: with baseDir "/w",
        // "/w/a/b" becomes "./a/b", while "/wx/a" and "/w" itself stay as they are.
        v.text = "." + v.text.substr(baseDir.size());
      }
      return;
    case OptionKind::Escape:
      if (opt.value != "json") return;
      // Each list item is quoted and escaped, comma-separated, e.g. {"a","b"} gives "a","b", which
      // the layout's brackets turn into an array; a single text is escaped without quotes.
      if (v.isList) {
        std::string out;
        for (size_t i = 0; i < v.list.size(); ++i) out += (i ? ",\"" : "\"") + jsonEscaped(v.list[i]) + "\"";
        v = Piece{std::move(out), {}, false};
      } else {
        v.text = jsonEscaped(v.text);
      }
      return;
    case OptionKind::Case:
      if (opt.value == "upper" || opt.value == "lower") {
        v = Piece{v.joined(), {}, false};
        // Only ASCII letters change case.
        for (char& c : v.text) {
          if (opt.value == "upper" && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
          if (opt.value == "lower" && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
      }
      return;
    case OptionKind::Width: {
      if (opt.value.empty()) return;
      size_t width = 0;
      // Any non-digit leaves the value untouched; the width is capped at 1024 on each step, so a
      // long digit string cannot overflow.
      for (char c : opt.value) {
        if (c < '0' || c > '9') return;
        width = std::min<size_t>(width * 10 + static_cast<size_t>(c - '0'), 1024);
      }
      v = Piece{v.joined(), {}, false};
      // Padding is on the right and longer text is never cut, e.g. width 5 turns "ab" into "ab
      // ".
      if (v.text.size() < width) v.text.append(width - v.text.size(), ' ');
      return;
    }
    case OptionKind::Align:
      return;  // alignment only moves the padding of Width; the layouts here do not use it
    case OptionKind::Prefix:
      if (!opt.value.empty()) v = Piece{opt.value + v.joined(), {}, false};
      return;
    case OptionKind::Suffix:
      if (!opt.value.empty()) v = Piece{v.joined() + opt.value, {}, false};
      return;
    case OptionKind::Color:
      if (opt.value == "disable") v = Piece{removeColors(v.joined()), {}, false};
      return;
  }
}

}  // namespace

Placeholder::Placeholder(PlaceholderSource source, std::string name, std::vector<PlaceholderOption> options)
    : source_(source), name_(std::move(name)), options_(commonOptions(source)) {
  for (PlaceholderOption& given : options) {
    auto same = std::find_if(options_.begin(), options_.end(),
                             [&](const PlaceholderOption& o) { return o.kind == given.kind; });
    // A given option with the same kind as a default takes the default's place, so the order
    // options are passed in does not change the order they run in.
    if (same != options_.end()) *same = std::move(given);
    else options_.push_back(std::move(given));
  }
}

// The text travels as a Content option, so it renders for every record; an empty text renders
// nothing.
Placeholder Placeholder::PlainText(std::string text) {
  return Placeholder(PlaceholderSource::PlainText, "", {{OptionKind::Content, std::move(text)}});
}
Placeholder Placeholder::Time(std::vector<PlaceholderOption> options) {
  return Placeholder(PlaceholderSource::Time, "", std::move(options));
}
Placeholder Placeholder::LevelName(std::vector<PlaceholderOption> options) {
  return Placeholder(PlaceholderSource::Level, "", std::move(options));
}
Placeholder Placeholder::Message(std::vector<PlaceholderOption> options) {
  return Placeholder(PlaceholderSource::Message, "", std::move(options));
}
Placeholder Placeholder::Field(std::string name, std::vector<PlaceholderOption> options) {
  return Placeholder(PlaceholderSource::Field, std::move(name), std::move(options));
}

std::string Placeholder::Render(const Record& record, std::string_view baseDir, bool relativePaths) const {
  Piece v;
  switch (source_) {
    case PlaceholderSource::Message: v.text = std::string(record.message); break;
    case PlaceholderSource::Field:
      // A missing fields map or field leaves the value empty, so this placeholder renders nothing.
      if (record.fields) {
        auto it = record.fields->find(name_);
        if (it != record.fields->end()) {
          if (const auto* s = std::get_if<std::string>(&it->second)) v.text = *s;
          else v = Piece{{}, std::get<std::vector<std::string>>(it->second), true};
        }
      }
      break;
    default: break;  // plain text, time and level get their value from their own option
  }
  for (const PlaceholderOption& opt : options_) {
    apply(opt, v, record, baseDir, relativePaths);
    // Checked after every option, so an empty message or a missing field ends rendering before
    // Prefix and Suffix run.
    if (v.empty()) return {};
  }
  return v.joined();
}

// Every entry after the time carries its leading comma in its prefix, so a left-out field takes
// its key and separator with it; the time always renders and so needs none.
Placeholders NewJSONFormatPlaceholders() {
  auto esc = PlaceholderOption{OptionKind::Escape, "json"};
  auto pre = [](std::string s) { return PlaceholderOption{OptionKind::Prefix, std::move(s)}; };
  auto suf = [](std::string s) { return PlaceholderOption{OptionKind::Suffix, std::move(s)}; };
  Placeholders p;
  p.push_back(Placeholder::PlainText("{"));
  p.push_back(Placeholder::Time({{OptionKind::TimeFormat, "RFC3339"}, esc, pre("\"time\":\""), suf("\"")}));
  p.push_back(Placeholder::LevelName({esc, pre(", \"level\":\""), suf("\"")}));
  p.push_back(Placeholder::Field("prefix", {esc, pre(", \"working-dir\":\""), suf("\"")}));
  p.push_back(Placeholder::Field("tf-path", {{OptionKind::PathFormat, "filename"}, esc, pre(", \"tf-path\":\""), suf("\"")}));
  p.push_back(Placeholder::Field("tf-command-args", {esc, pre(", \"tf-command-args\":["), suf("]")}));
  p.push_back(Placeholder::Message({esc, {OptionKind::Color, "disable"}, pre(", \"msg\":\""), suf("\"")}));
  p.push_back(Placeholder::PlainText("}"));
  return p;
}

void PlaceholderFormatter::DisableRelativePaths() {
  std::lock_guard lock(mu_);
  relativePaths_ = false;
}
bool PlaceholderFormatter::DisabledColors() const {
  std::lock_guard lock(mu_);
  return disabledColors_;
}
bool PlaceholderFormatter::DisabledOutput() const {
  std::lock_guard lock(mu_);
  return disabledOutput_;
}
void PlaceholderFormatter::SetDisabledColors(bool disabled) {
  std::lock_guard lock(mu_);
  disabledColors_ = disabled;
}
void PlaceholderFormatter::SetDisabledOutput(bool disabled) {
  std::lock_guard lock(mu_);
  disabledOutput_ = disabled;
}

// Turns relative paths back on even after DisableRelativePaths; never fails.
Error PlaceholderFormatter::SetBaseDir(std::string dir) {
  std::lock_guard lock(mu_);
  baseDir_ = std::move(dir);
  relativePaths_ = true;
  return {};
}

// Every custom layout is refused.
Error PlaceholderFormatter::SetCustomFormat(std::string_view layout) {
  return Errorf("custom log format %q is not supported", {layout});
}

// Only "json" is accepted; it replaces the current layout under the lock.
Error PlaceholderFormatter::SetFormat(std::string_view name) {
  if (name != "json") return Errorf("invalid format name %q, supported formats: json", {name});
  std::lock_guard lock(mu_);
  placeholders_ = NewJSONFormatPlaceholders();
  return {};
}

// The lock is held through rendering so settings cannot change mid-line; no layout or disabled
// output gives an empty result with no error, and no newline is added when every placeholder
// rendered nothing.
FormatResult PlaceholderFormatter::Format(const Record& record) {
  std::lock_guard lock(mu_);
  if (placeholders_.empty() || disabledOutput_) return {};
  std::string text;
  for (const Placeholder& p : placeholders_) text += p.Render(record, baseDir_, relativePaths_);
  if (text.empty()) return {};
  text += '\n';
  return {std::move(text), {}};
}

std::shared_ptr<Formatter> NewJSONFormatter() {
  return std::make_shared<PlaceholderFormatter>(NewJSONFormatPlaceholders());
}

}  // namespace cw::cwlog
