// The base library's families and the shared pieces other tables reuse (internal to hclfuncs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/eval/context.h"
#include "hcl/eval/function.h"
#include "hcl/value/value.h"

namespace cw::hclfuncs {

// ---- Families of the base table (each adds its functions by name) ---------

// abs ceil floor log pow signum max min parseint
void AddBaseNumericFunctions(hcl::FunctionMap& functions);
// chomp indent join lower upper title trim trimprefix trimsuffix trimspace
// split replace strrev substr sort, and the regex family
void AddBaseStringFunctions(hcl::FunctionMap& functions);
// regex regexall (RE2 patterns)
void AddBaseRegexFunctions(hcl::FunctionMap& functions);
// format formatlist
void AddBaseFormatFunctions(hcl::FunctionMap& functions);
// chunklist coalesce coalescelist compact concat contains distinct element
// flatten keys length lookup merge range reverse slice values zipmap
void AddBaseCollectionFunctions(hcl::FunctionMap& functions);
// setintersection setproduct setsubtract setunion
void AddBaseSetFunctions(hcl::FunctionMap& functions);
// jsondecode jsonencode csvdecode
void AddBaseEncodingFunctions(hcl::FunctionMap& functions);
// yamldecode yamlencode
void AddBaseYamlFunctions(hcl::FunctionMap& functions);
// formatdate timeadd
void AddBaseDateTimeFunctions(hcl::FunctionMap& functions);
// tobool tonumber tostring tolist toset tomap, try, can
void AddBaseConversionFunctions(hcl::FunctionMap& functions);

// ---- Makers the Terraform table builds on ---------------------------------

// tostring, tonumber, ...: explicit conversion to `want` with the messages of
// an explicit conversion ("cannot convert \"x\" to number; ...").
hcl::Function MakeToFunction(hcl::Type want);

// ---- Shared helpers -------------------------------------------------------

// Flags of FunctionParam, combinable.
enum ParamFlag : unsigned {
  kAllowNull = 1,
  kAllowUnknown = 2,
  kAllowDynamic = 4,
  kAllowMarked = 8,
};
hcl::FunctionParam Param(std::string name, hcl::Type type, unsigned flags = 0);

inline hcl::FunctionResult CallError(std::string message) {
  return hcl::FunctionResult::Fail(hcl::FunctionError::Call(std::move(message)));
}
inline hcl::FunctionResult ArgError(size_t index, std::string message) {
  return hcl::FunctionResult::Fail(hcl::FunctionError::Arg(static_cast<int>(index), std::move(message)));
}
using TypeResult = hcl::Result<hcl::Type, hcl::FunctionError>;

// The message of an internal failure the reference reports as a recovered
// panic. The text ends with a line break, where the reference's stack trace
// would start.
std::string PanicMessage(std::string_view what);

// The message for a number that is not a whole int64.
extern const char* const kWholeNumberMessage;
// A known number as a whole int64; nullopt when it is not one.
std::optional<int64_t> WholeInt64(const hcl::Value& v);
// A known number as a double; nullopt (message in *error) when it is beyond
// the double range, as the reference refuses such numbers for float maths.
std::optional<double> ToFloat64(const hcl::Value& v, std::string* error);

// The string's extended grapheme clusters, in order. An invalid byte is a
// cluster of its own.
std::vector<std::string_view> Graphemes(std::string_view s);
size_t GraphemeCount(std::string_view s);

// Double-quoted with Go's escapes (\n, \t, \x.. for invalid bytes, \u.... for
// unprintable characters), as the reference quotes strings in messages.
std::string GoQuote(std::string_view s);
// A rune in single quotes, Go's %q of a rune.
std::string GoQuoteRune(char32_t r);

// The first UTF-8 sequence of s (s non-empty): its code point and length; an
// invalid byte gives U+FFFD with length 1.
char32_t DecodeRune(std::string_view s, size_t* length);
void AppendRune(std::string& out, char32_t r);

}  // namespace cw::hclfuncs
