// Terraform's replace: plain substring replacement, or a regular expression when the search text is /slashed/.
#include <string>
#include <vector>

#include <utf8proc.h>

#include "hclfuncs/function_helpers.h"
#include "hclfuncs/regex_syntax.h"
#include "hclfuncs/terraform_overrides_internal.h"

namespace cw::hclfuncs::internal {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// Byte length of the UTF-8 sequence at s[i]; 1 for an invalid byte.
size_t utf8Width(std::string_view s, size_t i) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  return n <= 0 ? 1 : static_cast<size_t>(n);
}

// Underscore, any Unicode letter category and decimal digits (Nd) make up a group name; other
// number categories and punctuation end it.
bool isNameRune(utf8proc_int32_t cp) {
  if (cp == '_') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      return false;
  }
}

// A group reference after a '$' in a replacement template: `name` or `{name}`.
struct GroupRef {
  std::string name;
  int number = -1;  // the group number when the name is a decimal without leading zero
  size_t length = 0;  // bytes of the template consumed after the '$'
};

// `t` is the template just after a '$'. The name is the longest run of name runes, so "$1x" names
// the group "1x" rather than group 1 followed by "x". "{1}x" gives name "1", number 1, length 3.
std::optional<GroupRef> parseGroupRef(std::string_view t) {
  if (t.empty()) return std::nullopt;
  bool brace = t[0] == '{';
  size_t start = brace ? 1 : 0;
  size_t i = start;
  while (i < t.size()) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(t.data() + i),
                              static_cast<utf8proc_ssize_t>(t.size() - i), &cp);
    if (n <= 0 || !isNameRune(cp)) break;
    i += static_cast<size_t>(n);
  }
  // No name runes at all, as in "$-" or "${}", means no reference; the caller then keeps the '$'
  // as literal text.
  if (i == start) return std::nullopt;
  GroupRef ref;
  ref.name = std::string(t.substr(start, i - start));
  if (brace) {
    // A brace with no closing '}' right after the name spoils the whole reference, not just the
    // brace.
    if (i >= t.size() || t[i] != '}') return std::nullopt;
    ++i;
  }
  ref.length = i;
  int num = 0;
  for (char c : ref.name) {
    // The cap stops the multiply before it can overflow: the largest value reached is
    // 99999999*10+9. A name of ten or more digits therefore gets -1 and is looked up as a name.
    if (c < '0' || c > '9' || num >= 100000000) {
      num = -1;
      break;
    }
    num = num * 10 + (c - '0');
  }
  // "0" stays group 0, the whole match, but "01" gets -1 and is looked up among the named groups.
  if (ref.name.size() > 1 && ref.name[0] == '0') num = -1;
  ref.number = num;
  return ref;
}

// Appends the replacement template with $-references expanded against one match.
void expandTemplate(std::string& out, std::string_view tmpl, const re2::RE2& re,
                    const std::vector<re2::StringPiece>& groups) {
  while (!tmpl.empty()) {
    size_t dollar = tmpl.find('$');
    if (dollar == std::string_view::npos) break;
    out.append(tmpl.substr(0, dollar));
    tmpl.remove_prefix(dollar + 1);
    // "$$" writes one literal '$'.
    if (!tmpl.empty() && tmpl[0] == '$') {
      out += '$';
      tmpl.remove_prefix(1);
      continue;
    }
    auto ref = parseGroupRef(tmpl);
    // Only the '$' is written here; the text after it is copied on the next pass.
    if (!ref) {
      out += '$';
      continue;
    }
    tmpl.remove_prefix(ref->length);
    int group = ref->number;
    // A name with no such named group, or a number past the last group, leaves `group` unusable
    // and expands to nothing.
    if (group < 0) {
      const auto& names = re.NamedCapturingGroups();
      auto it = names.find(ref->name);
      if (it != names.end()) group = it->second;
    }
    // A null data pointer marks a group that took no part in this match; it also expands to
    // nothing.
    if (group >= 0 && static_cast<size_t>(group) < groups.size() && groups[group].data() != nullptr) {
      out.append(groups[group].data(), groups[group].size());
    }
  }
  out.append(tmpl);
}

FunctionResult tooLarge() {
  return CallError("the result would be larger than " + std::to_string(kMaxResultBytes) + " bytes");
}

FunctionResult regexReplace(std::string_view str, std::string_view pattern, std::string_view tmpl) {
  // A pattern that does not compile fails the call with the regex library's parse message.
  auto compiled = CompileRegex(pattern);
  if (!compiled) return CallError(RegexParseErrorText(compiled.error()));
  const re2::RE2& re = *compiled.value();
  // Slot 0 is the whole match, followed by one slot per capturing group.
  std::vector<re2::StringPiece> groups(static_cast<size_t>(re.NumberOfCapturingGroups()) + 1);
  re2::StringPiece text(str.data(), str.size());
  std::string out;
  size_t lastMatchEnd = 0;
  size_t searchPos = 0;
  // `<=` lets a pattern match empty at the very end of the string.
  while (searchPos <= str.size()) {
    if (!re.Match(text, searchPos, str.size(), re2::RE2::UNANCHORED, groups.data(), static_cast<int>(groups.size()))) {
      break;
    }
    // `text` shares `str`'s buffer, so pointer differences give byte offsets into `str`.
    size_t start = static_cast<size_t>(groups[0].data() - str.data());
    size_t end = start + groups[0].size();
    out.append(str.substr(lastMatchEnd, start - lastMatchEnd));
    // An empty match right after a previous match is not replaced again.
    if (end > lastMatchEnd || start == 0) expandTemplate(out, tmpl, re, groups);
    // Checked after every append, so output stops growing as soon as it passes the limit.
    if (out.size() > kMaxResultBytes) return tooLarge();
    lastMatchEnd = end;
    // Tracing "a*" with "-" on "baaa": the empty match at 0 is replaced and the search steps one
    // rune to 1. At 1, "aaa" is replaced and the search jumps to 4. The empty match at 4 is
    // skipped, and the result is "-b-".
    size_t width = searchPos < str.size() ? utf8Width(str, searchPos) : 0;
    if (searchPos + width > end) {
      searchPos += width;
    } else if (searchPos + 1 > end) {
      ++searchPos;
    } else {
      searchPos = end;
    }
  }
  out.append(str.substr(lastMatchEnd));
  return Value::StringVal(out);
}

FunctionResult plainReplace(std::string_view str, std::string_view substr, std::string_view with) {
  // Equal search and replacement texts cannot change anything, so the scan is skipped.
  if (substr == with) return Value::StringVal(str);
  std::string out;
  // An empty search text puts `with` before each rune and after the last one: replace("ab", "",
  // "-") gives "-a-b-". Each invalid byte counts as one rune.
  if (substr.empty()) {
    out.append(with);
    for (size_t i = 0; i < str.size();) {
      size_t w = utf8Width(str, i);
      out.append(str.substr(i, w));
      out.append(with);
      i += w;
      if (out.size() > kMaxResultBytes) return tooLarge();
    }
    return Value::StringVal(out);
  }
  // Matches do not overlap and are found left to right: "aaa" with "aa" replaced by "b" gives
  // "ba".
  size_t pos = 0;
  while (true) {
    size_t found = str.find(substr, pos);
    if (found == std::string_view::npos) break;
    out.append(str.substr(pos, found - pos));
    out.append(with);
    if (out.size() > kMaxResultBytes) return tooLarge();
    pos = found + substr.size();
  }
  out.append(str.substr(pos));
  return Value::StringVal(out);
}

}  // namespace

void AddTerraformReplace(hcl::FunctionMap& functions) {
  hcl::FunctionSpec spec;
  spec.description = "Replaces every occurrence of a substring, or every match of a /regular expression/.";
  spec.params = {Param("str", Type::String()), Param("substr", Type::String()), Param("replace", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    std::string_view str = args[0].AsString();
    std::string_view substr = args[1].AsString();
    std::string_view with = args[2].AsString();
    // The size check keeps a lone "/" as plain text. "//" becomes a regex with an empty pattern,
    // which matches at every position.
    if (substr.size() > 1 && substr.front() == '/' && substr.back() == '/') {
      return regexReplace(str, substr.substr(1, substr.size() - 2), with);
    }
    return plainReplace(str, substr, with);
  };
  functions["replace"] = hcl::Function(std::move(spec));
}

}  // namespace cw::hclfuncs::internal
