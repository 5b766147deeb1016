// regex and regexall: RE2 patterns whose capture groups shape the result type.
#include <re2/re2.h>

#include <memory>

#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// The reference's names for pattern syntax errors.
std::string errorCodeText(RE2::ErrorCode code) {
  // Error codes not listed fall back to the generic "invalid pattern".
  switch (code) {
    case RE2::ErrorBadEscape: return "invalid escape sequence";
    case RE2::ErrorBadCharClass: return "invalid character class";
    case RE2::ErrorBadCharRange: return "invalid character class range";
    case RE2::ErrorMissingBracket: return "missing closing ]";
    case RE2::ErrorMissingParen: return "missing closing )";
    case RE2::ErrorUnexpectedParen: return "unexpected )";
    case RE2::ErrorTrailingBackslash: return "trailing backslash at end of expression";
    case RE2::ErrorRepeatArgument: return "missing argument to repetition operator";
    case RE2::ErrorRepeatSize: return "invalid repeat count";
    case RE2::ErrorRepeatOp: return "invalid nested repetition operator";
    case RE2::ErrorBadPerlOp: return "invalid or unsupported Perl syntax";
    case RE2::ErrorBadUTF8: return "invalid UTF-8";
    case RE2::ErrorBadNamedCapture: return "invalid named capture";
    case RE2::ErrorPatternTooLarge: return "expression too large";
    default: return "invalid pattern";
  }
}

// A compiled pattern with the type its matches take. That type is string with no groups, a tuple
// of strings when every group is unnamed, and an object keyed by group name when every group is
// named.
struct Compiled {
  std::shared_ptr<RE2> re;
  Type result;  // string, tuple or object
  std::vector<std::string> names;  // per group (1-based groups at index-1); "" when unnamed
};

// RE2 reads \C as "any byte"; the reference's syntax has no such escape.
bool hasAnyByteEscape(std::string_view pattern) {
  // Escapes are read in pairs: after a backslash the next character is skipped. So "\\C" (an
  // escaped backslash followed by C) is not mistaken for \C.
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    if (pattern[i + 1] == 'C') return true;
    ++i;
  }
  return false;
}

Result<Compiled, std::string> compile(std::string_view pattern) {
  if (hasAnyByteEscape(pattern)) {
    return Result<Compiled, std::string>::Fail("invalid regexp pattern: invalid escape sequence in \\C");
  }
  RE2::Options opts;
  opts.set_log_errors(false);
  // RE2 program memory is capped at 64 MiB, so a pattern needing more fails to compile instead of
  // growing further.
  opts.set_max_mem(int64_t{64} << 20);
  auto re = std::make_shared<RE2>(re2::StringPiece(pattern.data(), pattern.size()), opts);
  if (!re->ok()) {
    return Result<Compiled, std::string>::Fail("invalid regexp pattern: " + errorCodeText(re->error_code()) + " in " +
                                               re->error_arg());
  }
  Compiled c;
  c.re = re;
  int groups = re->NumberOfCapturingGroups();
  c.names.assign(static_cast<size_t>(groups), "");
  // NamedCapturingGroups gives 1-based group indexes, hence index - 1 into names, which has one
  // slot per capturing group.
  for (const auto& [name, index] : re->NamedCapturingGroups()) c.names[static_cast<size_t>(index - 1)] = name;
  size_t named = 0;
  for (const auto& n : c.names) named += n.empty() ? 0 : 1;
  if (groups == 0) {
    c.result = Type::String();
  } else if (named == 0) {
    c.result = Type::Tuple(std::vector<Type>(static_cast<size_t>(groups), Type::String()));
  } else if (named == c.names.size()) {
    std::vector<std::pair<std::string, Type>> attrs;
    for (const auto& n : c.names) attrs.emplace_back(n, Type::String());
    c.result = Type::Object(std::move(attrs));
  } else {
    // A pattern with both named and unnamed groups fits none of the three result shapes, so it
    // fails.
    return Result<Compiled, std::string>::Fail(
        "invalid regexp pattern: cannot mix both named and unnamed capture groups");
  }
  return c;
}

// One match as the result type: the whole text, or its groups (null for a
// group that took no part).
Value matchValue(const Compiled& c, const std::vector<re2::StringPiece>& groups) {
  // groups[0] is the whole match and groups[1..] the capture groups. A group that took no part has
  // null data and becomes a null string.
  if (c.result.IsString()) return Value::StringVal(std::string_view(groups[0].data(), groups[0].size()));
  auto groupValue = [&](size_t i) {
    const auto& g = groups[i + 1];
    if (g.data() == nullptr) return Value::Null(Type::String());
    return Value::StringVal(std::string_view(g.data(), g.size()));
  };
  if (c.result.IsTuple()) {
    std::vector<Value> elems;
    for (size_t i = 0; i < c.names.size(); ++i) elems.push_back(groupValue(i));
    return Value::TupleVal(std::move(elems));
  }
  std::vector<ValueEntry> attrs;
  for (size_t i = 0; i < c.names.size(); ++i) attrs.emplace_back(c.names[i], groupValue(i));
  return Value::ObjectVal(std::move(attrs));
}

Function regexFunction(bool all) {
  FunctionSpec s;
  s.params.push_back(Param("pattern", Type::String()));
  s.params.push_back(Param("string", Type::String()));
  s.type_rule = [all](const FunctionArgs& a) -> TypeResult {
    // An unknown pattern cannot be compiled yet, so the type stays dynamic (a list of dynamic for
    // regexall).
    if (!a[0].IsKnown()) return all ? Type::List(Type::Dynamic()) : Type::Dynamic();
    auto c = compile(a[0].AsString());
    if (!c) return TypeResult::Fail(FunctionError::Arg(0, c.error()));
    return all ? Type::List(c->result) : c->result;
  };
  s.impl = [all](const FunctionArgs& a) -> FunctionResult {
    // The pattern is compiled again at call time; the Compiled value from the type rule is not
    // kept.
    auto c = compile(a[0].AsString());
    if (!c) return ArgError(0, c.error());
    std::string_view text = a[1].AsString();
    re2::StringPiece whole(text.data(), text.size());
    // One slot for the whole match plus one per capture group, as Match expects.
    std::vector<re2::StringPiece> groups(c->names.size() + 1);
    const int n = static_cast<int>(groups.size());
    if (!all) {
      if (!c->re->Match(whole, 0, whole.size(), RE2::UNANCHORED, groups.data(), n)) {
        // regex fails when nothing matches, whereas regexall returns an empty list.
        return CallError("pattern did not match any part of the given string");
      }
      return matchValue(*c, groups);
    }
    // Successive non-overlapping matches; an empty match right after the
    // previous match is skipped.
    std::vector<Value> out;
    size_t pos = 0;
    ptrdiff_t prevEnd = -1;
    // Example: a* on "baa". At 0 an empty match is accepted and pos steps one rune to 1. At 1,
    // "aa" matches up to 3. At 3 the empty match starts where the previous match ended, so it is
    // skipped and pos becomes 4. The result is ["", "aa"].
    while (pos <= text.size()) {
      if (!c->re->Match(whole, pos, whole.size(), RE2::UNANCHORED, groups.data(), n)) break;
      size_t start = static_cast<size_t>(groups[0].data() - text.data());
      size_t end = start + groups[0].size();
      bool accept = true;
      if (end == pos) {
        if (static_cast<ptrdiff_t>(start) == prevEnd) accept = false;
        if (pos < text.size()) {
          size_t len;
          // Stepping over a whole UTF-8 sequence keeps the next search from starting inside a
          // character.
          DecodeRune(text.substr(pos), &len);
          pos += len;
        } else {
          pos = text.size() + 1;
        }
      } else {
        pos = end;
      }
      prevEnd = static_cast<ptrdiff_t>(end);
      if (accept) {
        out.push_back(matchValue(*c, groups));
        // The element count is checked after each accepted match, so a runaway match list stops at
        // kMaxResultElements.
        if (out.size() > kMaxResultElements) return CallError(TooLargeMessage());
      }
    }
    if (out.empty()) return Value::ListValEmpty(c->result);
    return Value::ListVal(std::move(out));
  };
  return Function(std::move(s));
}

}  // namespace

void AddBaseRegexFunctions(FunctionMap& f) {
  f["regex"] = regexFunction(false);
  f["regexall"] = regexFunction(true);
}

}  // namespace cw::hclfuncs
