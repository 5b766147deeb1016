// Messages built from the library's format patterns: %s, %d, %q, %v, %w, %% and the indexed %[n]s forms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/error.h"

namespace cw {

// One argument of a pattern. Texts, integers, floating-point numbers,
// booleans, lists of texts (%v prints "[a b]") and errors (%v, %s and %w
// print the error's text; %w also makes it the cause of Errorf's result).
class FormatArg {
 public:
  FormatArg(std::string_view s) : v_(std::string(s)) {}  // NOLINT: implicit by design
  FormatArg(const std::string& s) : v_(s) {}             // NOLINT
  FormatArg(const char* s) : v_(std::string(s ? s : "")) {}  // NOLINT
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T i) : v_(static_cast<int64_t>(i)) {}  // NOLINT
  FormatArg(double d) : v_(d) {}                  // NOLINT
  FormatArg(bool b) : v_(b) {}                    // NOLINT
  FormatArg(std::vector<std::string> list) : v_(std::move(list)) {}  // NOLINT
  FormatArg(Error e) : v_(std::move(e)) {}        // NOLINT

  const auto& value() const { return v_; }

 private:
  std::variant<std::string, int64_t, double, bool, std::vector<std::string>, Error> v_;
};

// The pattern with its verbs replaced by the arguments. A verb without an
// argument prints "%!v(MISSING)", a verb that does not suit its argument
// prints the argument's default form, and arguments left over are ignored:
// messages are data, and a slip in one must not lose the rest of the text.
std::string Sprintf(std::string_view pattern, std::initializer_list<FormatArg> args);

// An error whose text is Sprintf(pattern, args); the first error given for
// a %w verb becomes its cause.
Error Errorf(std::string_view pattern, std::initializer_list<FormatArg> args);

// The arguments' default forms run together, with a blank between two
// neighbours when neither is a text (the plain "print" form).
std::string Sprint(std::initializer_list<FormatArg> args);
// The arguments' default forms, always separated by one blank (the
// "print line" form, without the final line break).
std::string SprintWords(std::initializer_list<FormatArg> args);

// A text in double quotes with the escapes of the library's %q: \" \\ \a \b
// \f \n \r \t \v, \xNN for invalid bytes, \uNNNN / \UNNNNNNNN for characters
// that are not printable.
std::string QuoteText(std::string_view s);

}  // namespace cw
