// Text tests, timestamp comparison and version constraint checks.
#include "config/builtins_text.h"

#include "config/errors.h"
#include "hclfuncs/timestamp.h"
#include "platform/version.h"
#include "support/goformat.h"

namespace cw::config {

namespace {

// The two texts of a text test, or its argument error.
Error checkTextTestArgs(const char* function, const Texts& args) {
  // Only the argument count is checked, and the texts themselves may be empty. No arguments gives
  // the empty-string error naming the function, and exactly one gives a count error reporting 1.
  if (args.empty()) {
    return Error::Make<EmptyStringNotAllowedError>(std::string("parameter to the ") + function + " function");
  }
  if (args.size() == 1) return Error::Make<WrongNumberOfParamsError>(function, "2", 1);
  return {};
}

}  // namespace

std::pair<bool, Error> StartsWith(const CallContext&, const ParsingContext&, const Texts& args) {
  if (Error err = checkTextTestArgs("startswith", args)) return {false, err};
  // An empty prefix always matches: ("abc", "") is true.
  return {args[0].starts_with(args[1]), {}};
}

std::pair<bool, Error> EndsWith(const CallContext&, const ParsingContext&, const Texts& args) {
  if (Error err = checkTextTestArgs("endswith", args)) return {false, err};
  return {args[0].ends_with(args[1]), {}};
}

std::pair<bool, Error> StrContains(const CallContext&, const ParsingContext&, const Texts& args) {
  if (Error err = checkTextTestArgs("strcontains", args)) return {false, err};
  // find returns npos only when the substring is absent. An empty substring is found at position
  // 0, so ("abc", "") is true.
  return {args[0].find(args[1]) != std::string::npos, {}};
}

std::pair<int64_t, Error> TimeCmp(const CallContext&, const ParsingContext&, const cwlog::Logger&, const Texts& args) {
  // A wrong count gives a plain error, not WrongNumberOfParamsError as the other functions here
  // do.
  if (args.size() != 2) return {0, Error::New("function can take only two parameters: timestamp_a and timestamp_b")};
  auto a = hclfuncs::ParseRFC3339(args[0]);
  if (!a) return {0, Errorf("could not parse first parameter %q: %w", {args[0], Error::New(a.error())})};
  auto b = hclfuncs::ParseRFC3339(args[1]);
  if (!b) return {0, Errorf("could not parse second parameter %q: %w", {args[1], Error::New(b.error())})};
  // The parsed values are compared, not the texts, so the result follows their ordering and not
  // byte order.
  if (*a == *b) return {0, {}};
  return {*a < *b ? -1 : 1, {}};
}

std::pair<bool, Error> ConstraintCheck(const CallContext&, const ParsingContext&, const Texts& args) {
  if (args.size() != 2) {
    return {false, Error::Make<WrongNumberOfParamsError>("constraint_check", "2", static_cast<int64_t>(args.size()))};
  }
  // `why` is shared by both parses; each parse fills it only on failure, and that text is wrapped
  // into the returned error.
  std::string why;
  auto version = platform::Version::Parse(args[0], &why);
  if (!version) return {false, Errorf("invalid version %s: %w", {args[0], Error::New(why)})};
  auto constraints = platform::Constraints::Parse(args[1], &why);
  if (!constraints) return {false, Errorf("invalid constraint %s: %w", {args[1], Error::New(why)})};
  // The version is parsed fully before the constraints, so a bad version is reported even when the
  // constraint text is also bad.
  return {constraints->Check(*version), {}};
}

}  // namespace cw::config
