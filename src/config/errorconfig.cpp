// Compiling retry and ignore rules.
#include "config/errorconfig.h"

#include "support/goformat.h"

namespace cw::config {
namespace errorconfig {

std::pair<std::optional<Pattern>, Error> CompilePattern(std::string_view text) {
  Pattern p;
  // Only one leading "!" is stripped, so "!!x" becomes a negative pattern for "!x", and "!" alone
  // becomes a negative empty pattern.
  if (!text.empty() && text.front() == '!') {
    p.Negative = true;
    text.remove_prefix(1);
  }
  RE2::Options options;
  // Compile errors are read from ok() and error() instead of being written to RE2's log.
  options.set_log_errors(false);
  auto re = std::make_shared<const re2::RE2>(re2::StringPiece(text.data(), text.size()), options);
  if (!re->ok()) return {std::nullopt, Error::New("error parsing regexp: " + re->error())};
  p.Pattern = std::move(re);
  return {std::move(p), {}};
}

}  // namespace errorconfig

std::pair<std::optional<errorconfig::Config>, Error> CompileErrorsConfig(const ErrorsConfig* errors) {
  // Without an errors block there is no config and no error.
  if (!errors) return {std::nullopt, {}};
  errorconfig::Config out;
  for (const auto& retry : errors->Retry) {
    // Null entries are skipped without error.
    if (!retry) continue;
    // MaxAttempts must be at least 1, so 0 fails; SleepIntervalSec may be 0 but not negative.
    if (retry->MaxAttempts < 1)
      return {std::nullopt, Errorf("cannot have less than 1 max retry in errors.retry %q, but you specified %d",
                                   {retry->Label, retry->MaxAttempts})};
    if (retry->SleepIntervalSec < 0)
      return {std::nullopt, Errorf("cannot sleep for less than 0 seconds in errors.retry %q, but you specified %d",
                                   {retry->Label, retry->SleepIntervalSec})};
    errorconfig::RetryConfig rc{retry->Label, {}, retry->MaxAttempts, retry->SleepIntervalSec};
    for (const std::string& text : retry->RetryableErrors) {
      auto [p, err] = errorconfig::CompilePattern(text);
      if (err) return {std::nullopt, Errorf("invalid retry pattern %q in block %q: %w", {text, retry->Label, err})};
      rc.RetryableErrors.push_back(std::move(*p));
    }
    // Rules are keyed by label, so a later block with the same label replaces an earlier one.
    out.Retry[retry->Label] = std::move(rc);
  }
  for (const auto& ignore : errors->Ignore) {
    if (!ignore) continue;
    errorconfig::IgnoreConfig ic{{}, ignore->Label, ignore->Message, {}};
    if (ignore->Signals) {
      std::vector<hcl::ValueEntry> attrs;
      for (const auto& [k, v] : *ignore->Signals) attrs.push_back({k, v});
      // An empty signals map is converted as the empty object rather than an object built from no
      // entries.
      auto plain = hcl::ToPlainMap(attrs.empty() ? hcl::Value::EmptyObjectVal() : hcl::Value::ObjectVal(std::move(attrs)));
      // Only the conversion's message is kept, as a new error.
      if (!plain) return {std::nullopt, Error::New(plain.error().message)};
      ic.Signals = std::move(*plain);
    }
    for (const std::string& text : ignore->IgnorableErrors) {
      auto [p, err] = errorconfig::CompilePattern(text);
      if (err) return {std::nullopt, Errorf("invalid ignore pattern %q in block %q: %w", {text, ignore->Label, err})};
      ic.IgnorableErrors.push_back(std::move(*p));
    }
    // Ignore rules also use last-label-wins, like retry rules.
    out.Ignore[ignore->Label] = std::move(ic);
  }
  return {std::move(out), {}};
}

}  // namespace cw::config
