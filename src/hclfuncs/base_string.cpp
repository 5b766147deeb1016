// String functions of the base library: case, trimming, splitting, joining, sorting, substrings.
#include <utf8proc.h>

#include <algorithm>

#include "hclfuncs/base_functions.h"
#include "hclfuncs/base_limits.h"

namespace cw::hclfuncs {

using namespace hcl;

namespace {

// Wraps a string-to-string operation as a one-parameter function. flags become the parameter's
// flags; upper, lower and strrev pass kAllowDynamic.
Function stringFunction(std::string (*op)(std::string_view), unsigned flags = 0) {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String(), flags));
  s.return_type = Type::String();
  s.impl = [op](const FunctionArgs& a) -> FunctionResult { return Value::StringVal(op(a[0].AsString())); };
  return Function(std::move(s));
}

// All-ASCII input lets upper and lower map bytes directly without decoding runes.
bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Maps every code point; a byte that is not UTF-8 becomes U+FFFD, as the
// reference's rune mapping does.
template <class F>
std::string mapRunes(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len;
    char32_t r = DecodeRune(s.substr(i), &len);
    AppendRune(out, f(r));
    i += len;
  }
  return out;
}

// Simple (one code point) upper case. Sharp s has no such mapping: only the
// full one to "SS", which the reference does not apply.
char32_t simpleUpper(char32_t r) {
  if (r == 0xDF) return r;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}

std::string upperOf(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    // Only bytes a..z change, by 32; for example 'a' (97) becomes 'A' (65).
    for (char& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  }
  return mapRunes(s, [](char32_t r) { return simpleUpper(r); });
}

std::string lowerOf(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  return mapRunes(s, [](char32_t r) { return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r))); });
}

// Unicode white space: tab through carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
bool isGoSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Word starts for title case: after ASCII other than letters, digits and
// "_", and after white space.
bool isTitleSeparator(char32_t r) {
  // ASCII is decided directly: '-' or '.' starts a new word, while '_' and '7' do not.
  if (r <= 0x7F) {
    return !((r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || r == '_');
  }
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(r));
  // Non-ASCII letters (categories Lu through Lo) and decimal digits continue a word. Other
  // non-ASCII runes start one only if they are white space, so non-ASCII punctuation does not.
  if ((cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) || cat == UTF8PROC_CATEGORY_ND) return false;
  return isGoSpace(r);
}

std::string titleOf(std::string_view s) {
  // prev starts as a space so the first rune is title-cased, and sharp s is left as it is.
  // Example: "hello world-wide" becomes "Hello World-Wide".
  char32_t prev = ' ';
  return mapRunes(s, [&prev](char32_t r) {
    char32_t out = isTitleSeparator(prev) && r != 0xDF
                       ? static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(r)))
                       : r;
    prev = r;
    return out;
  });
}

std::string trimspaceOf(std::string_view s) {
  size_t start = 0;
  // Leading white space is decoded forwards, rune by rune.
  while (start < s.size()) {
    size_t len;
    char32_t r = DecodeRune(s.substr(start), &len);
    if (!isGoSpace(r)) break;
    start += len;
  }
  size_t end = s.size();
  while (end > start) {
    size_t b = end - 1;
    while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80 && end - b < 4) --b;
    size_t len;
    char32_t r = DecodeRune(s.substr(b, end - b), &len);
    if (b + len != end) {  // not a whole sequence: the last byte alone
      b = end - 1;
      r = DecodeRune(s.substr(b, 1), &len);
    }
    if (!isGoSpace(r)) break;
    end = b;
  }
  return std::string(s.substr(start, end - start));
}

std::string chompOf(std::string_view s) {
  // Every trailing \n and \r is removed, not just one line ending: "a\r\n\n" becomes "a".
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == '\n' || s[end - 1] == '\r')) --end;
  return std::string(s.substr(0, end));
}

std::string strrevOf(std::string_view s) {
  // Grapheme clusters are reversed, not bytes or code points, so a letter keeps its combining
  // marks after it. Example: "e" + U+0301 + "x" becomes "x" followed by the accented e.
  auto clusters = Graphemes(s);
  std::string out;
  out.reserve(s.size());
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) out += *it;
  return out;
}

// Runes of a cut set.
std::vector<char32_t> runesOf(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t len;
    out.push_back(DecodeRune(s.substr(i), &len));
    i += len;
  }
  return out;
}

Function trimFunction() {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String()));
  s.params.push_back(Param("cutset", Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::string_view str = a[0].AsString();
    // The cut set is a set of runes, not a string to match. Example: trim("xxhixyx", "xy") skips
    // "xx", then end tracks just past "i", giving "hi".
    auto cut = runesOf(a[1].AsString());
    auto inCut = [&](char32_t r) { return std::find(cut.begin(), cut.end(), r) != cut.end(); };
    size_t start = 0;
    while (start < str.size()) {
      size_t len;
      if (!inCut(DecodeRune(str.substr(start), &len))) break;
      start += len;
    }
    // Walk the rest forwards, remembering where the trailing run of cut runes starts.
    size_t end = start, i = start;
    while (i < str.size()) {
      size_t len;
      char32_t r = DecodeRune(str.substr(i), &len);
      i += len;
      if (!inCut(r)) end = i;
    }
    return Value::StringVal(str.substr(start, end - start));
  };
  return Function(std::move(s));
}

Function trimAffixFunction(const char* name, bool prefix) {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String()));
  s.params.push_back(Param(name, Type::String()));
  s.return_type = Type::String();
  s.impl = [prefix](const FunctionArgs& a) -> FunctionResult {
    std::string_view str = a[0].AsString();
    std::string_view affix = a[1].AsString();
    // Only one copy of the affix is removed: trimprefix("aaab", "a") gives "aab". substr on a
    // shorter str returns all of it, which cannot equal the longer affix.
    if (prefix && str.substr(0, affix.size()) == affix) str.remove_prefix(affix.size());
    if (!prefix && str.size() >= affix.size() && str.substr(str.size() - affix.size()) == affix) {
      str.remove_suffix(affix.size());
    }
    return Value::StringVal(str);
  };
  return Function(std::move(s));
}

Function indentFunction() {
  FunctionSpec s;
  s.params.push_back(Param("spaces", Type::Number()));
  s.params.push_back(Param("str", Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    auto spaces = WholeInt64(a[0]);
    if (!spaces) return CallError(kWholeNumberMessage);
    // indent pads only after each newline, never before the first line. Example: indent(2, "a\nb")
    // gives "a\n  b".
    if (*spaces < 0) return CallError(PanicMessage("strings: negative Repeat count"));
    std::string_view str = a[1].AsString();
    size_t lines = static_cast<size_t>(std::count(str.begin(), str.end(), '\n'));
    // lines × spaces is compared by division against the bytes left after the input, so the
    // multiplication cannot overflow.
    if (lines > 0 && static_cast<uint64_t>(*spaces) > (kMaxResultBytes - str.size()) / lines) {
      return CallError(TooLargeMessage());
    }
    std::string pad = "\n" + std::string(lines ? static_cast<size_t>(*spaces) : 0, ' ');
    std::string out;
    out.reserve(str.size() + lines * static_cast<size_t>(*spaces));
    for (char c : str) {
      if (c == '\n') out += pad;
      else out += c;
    }
    return Value::StringVal(out);
  };
  return Function(std::move(s));
}

Function joinFunction() {
  FunctionSpec s;
  s.params.push_back(Param("separator", Type::String()));
  s.var_param = Param("lists", Type::List(Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // a holds the separator and then the lists, so fewer than two entries means no list was given.
    if (a.size() < 2) return CallError("at least one list is required");
    for (size_t i = 1; i < a.size(); ++i) {
      // Any unknown list or element makes the result unknown before any null is reported.
      if (!a[i].IsWhollyKnown()) return Value::Unknown(Type::String());
    }
    std::string out;
    bool first = true;
    for (size_t i = 1; i < a.size(); ++i) {
      size_t ei = 0;
      for (const Value& e : a[i].Elements()) {
        if (e.IsNull()) {
          // The list number i appears only when several lists were given. ei counts elements
          // within the current list from 0.
          std::string msg = a.size() > 2 ? "element " + std::to_string(ei) + " of list " + std::to_string(i) +
                                               " is null; cannot concatenate null values"
                                         : "element " + std::to_string(ei) + " is null; cannot concatenate null values";
          return ArgError(i, msg);
        }
        if (!first) out += a[0].AsString();
        out += e.AsString();
        first = false;
        ++ei;
        // The size is checked after each element, so an oversized join stops as soon as it passes
        // kMaxResultBytes.
        if (out.size() > kMaxResultBytes) return CallError(TooLargeMessage());
      }
    }
    return Value::StringVal(out);
  };
  return Function(std::move(s));
}

Function sortFunction() {
  FunctionSpec s;
  s.params.push_back(Param("list", Type::List(Type::String())));
  s.return_type = Type::List(Type::String());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    const Value& list = a[0];
    // An unknown list gives an unknown result; an empty known list is returned unchanged.
    if (!list.IsWhollyKnown()) return Value::Unknown(Type::List(Type::String()));
    if (list.Length() == 0) return list;
    std::vector<std::string_view> strs;
    size_t i = 0;
    for (const Value& e : list.Elements()) {
      if (e.IsNull()) return CallError("given list element " + std::to_string(i) + " is null; a null string cannot be sorted");
      strs.push_back(e.AsString());
      ++i;
    }
    // string_view compares byte by byte, so ASCII upper case sorts before lower case:
    // ["b","B","a"] gives ["B","a","b"].
    std::sort(strs.begin(), strs.end());
    std::vector<Value> out;
    out.reserve(strs.size());
    for (auto sv : strs) out.push_back(Value::StringVal(sv));
    return Value::ListVal(std::move(out));
  };
  return Function(std::move(s));
}

Function splitFunction() {
  FunctionSpec s;
  s.params.push_back(Param("separator", Type::String()));
  s.params.push_back(Param("str", Type::String()));
  s.return_type = Type::List(Type::String());
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::string_view sep = a[0].AsString();
    std::string_view str = a[1].AsString();
    std::vector<Value> parts;
    // An empty separator splits into runes, and an empty string then gives an empty list. With a
    // separator, an empty string gives one empty element.
    if (sep.empty()) {
      for (size_t i = 0; i < str.size();) {
        size_t len;
        DecodeRune(str.substr(i), &len);
        // An invalid byte becomes U+FFFD, as the reference's splitting does.
        parts.push_back(len == 1 && static_cast<unsigned char>(str[i]) >= 0x80 ? Value::StringVal("\uFFFD")
                                                                               : Value::StringVal(str.substr(i, len)));
        i += len;
      }
      if (parts.empty()) return Value::ListValEmpty(Type::String());
      return Value::ListVal(std::move(parts));
    }
    size_t start = 0;
    while (true) {
      size_t pos = str.find(sep, start);
      if (pos == std::string_view::npos) break;
      // Adjacent separators give empty parts: split(",", "a,,b") gives ["a", "", "b"].
      parts.push_back(Value::StringVal(str.substr(start, pos - start)));
      start = pos + sep.size();
    }
    parts.push_back(Value::StringVal(str.substr(start)));
    return Value::ListVal(std::move(parts));
  };
  return Function(std::move(s));
}

Function replaceFunction() {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String()));
  s.params.push_back(Param("substr", Type::String()));
  s.params.push_back(Param("replace", Type::String()));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    std::string_view str = a[0].AsString(), sub = a[1].AsString(), rep = a[2].AsString();
    std::string out;
    // An empty substring inserts rep between every rune and at both ends. Example: replace("ab",
    // "", "-") gives "-a-b-".
    if (sub.empty()) {
      // Between every rune and at both ends.
      size_t runes = 0;
      for (size_t i = 0; i < str.size();) {
        size_t len;
        DecodeRune(str.substr(i), &len);
        i += len;
        ++runes;
      }
      // runes + 1 copies of rep must fit beside the input within the byte limit; this is checked
      // by division.
      if (rep.size() > 0 && (runes + 1) > (kMaxResultBytes - str.size()) / rep.size()) return CallError(TooLargeMessage());
      out += rep;
      for (size_t i = 0; i < str.size();) {
        size_t len;
        DecodeRune(str.substr(i), &len);
        out += str.substr(i, len);
        out += rep;
        i += len;
      }
      return Value::StringVal(out);
    }
    size_t start = 0;
    while (true) {
      size_t pos = str.find(sub, start);
      if (pos == std::string_view::npos) break;
      out += str.substr(start, pos - start);
      out += rep;
      if (out.size() > kMaxResultBytes) return CallError(TooLargeMessage());
      // The search resumes after the replaced text, so matches never overlap and rep is not
      // rescanned. Example: replace("aaa", "aa", "b") gives "ba".
      start = pos + sub.size();
    }
    out += str.substr(start);
    return Value::StringVal(out);
  };
  return Function(std::move(s));
}

Function substrFunction() {
  FunctionSpec s;
  s.params.push_back(Param("str", Type::String(), kAllowDynamic));
  s.params.push_back(Param("offset", Type::Number(), kAllowDynamic));
  s.params.push_back(Param("length", Type::Number(), kAllowDynamic));
  s.return_type = Type::String();
  s.impl = [](const FunctionArgs& a) -> FunctionResult {
    // offset and length must each be whole numbers as WholeInt64 reads them, or the call fails.
    auto offset = WholeInt64(a[1]);
    if (!offset) return CallError(kWholeNumberMessage);
    auto length = WholeInt64(a[2]);
    if (!length) return CallError(kWholeNumberMessage);
    std::string_view str = a[0].AsString();
    auto clusters = Graphemes(str);
    int64_t off = *offset;
    // Offset and length count grapheme clusters. A negative offset counts back from the end and
    // clamps at the start: substr("hello", -3, 2) gives "ll".
    if (off < 0) {
      off += static_cast<int64_t>(clusters.size());
      if (off < 0) off = 0;
    } else if (*length == 0) {
      return Value::StringVal("");
    }
    // An offset at or past the last cluster gives an empty string.
    if (static_cast<uint64_t>(off) >= clusters.size()) return Value::StringVal("");
    size_t from = static_cast<size_t>(off);
    // A negative length, or one reaching past the end, takes everything from the offset on:
    // substr("hello", 1, -1) gives "ello".
    size_t take = clusters.size() - from;
    // A zero length only reaches here with a negative offset, where the
    // reference takes the whole rest.
    if (*length > 0 && static_cast<uint64_t>(*length) < take) take = static_cast<size_t>(*length);
    if (take == 0) return Value::StringVal("");
    // The result is a single view from the first taken cluster's start to the last one's end,
    // which relies on clusters being consecutive pieces of str.
    const char* begin = clusters[from].data();
    const char* end = clusters[from + take - 1].data() + clusters[from + take - 1].size();
    return Value::StringVal(std::string_view(begin, static_cast<size_t>(end - begin)));
  };
  return Function(std::move(s));
}

}  // namespace

// Registers the string functions by name and then adds regex and regexall through
// AddBaseRegexFunctions.
void AddBaseStringFunctions(FunctionMap& f) {
  f["upper"] = stringFunction(upperOf, kAllowDynamic);
  f["lower"] = stringFunction(lowerOf, kAllowDynamic);
  f["title"] = stringFunction(titleOf);
  f["trimspace"] = stringFunction(trimspaceOf);
  f["chomp"] = stringFunction(chompOf);
  f["strrev"] = stringFunction(strrevOf, kAllowDynamic);
  f["trim"] = trimFunction();
  f["trimprefix"] = trimAffixFunction("prefix", true);
  f["trimsuffix"] = trimAffixFunction("suffix", false);
  f["indent"] = indentFunction();
  f["join"] = joinFunction();
  f["sort"] = sortFunction();
  f["split"] = splitFunction();
  f["replace"] = replaceFunction();
  f["substr"] = substrFunction();
  AddBaseRegexFunctions(f);
}

}  // namespace cw::hclfuncs
