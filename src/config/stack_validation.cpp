// Checking the units and stacks of a decoded stack file.
#include "config/stack_validation.h"

#include <set>

#include "support/goformat.h"

namespace cw::config {
namespace {

// White space as names and paths are trimmed of: the ASCII blanks and the
// other Unicode white-space characters (a pasted no-break space is as blank
// as a plain one).
constexpr std::string_view kUnicodeSpaces[] = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

// Returns the byte length of one white-space character at the front of s, or 0. An ASCII blank
// counts as one byte; a listed Unicode space counts as its whole UTF-8 sequence.
size_t leadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  if (std::string_view(" \t\n\r\v\f").find(s.front()) != std::string_view::npos) return 1;
  for (std::string_view sp : kUnicodeSpaces)
    if (s.substr(0, sp.size()) == sp) return sp.size();
  return 0;
}

// The end-of-string mirror of leadingSpace. The size check keeps substr from starting before the
// beginning of s.
size_t trailingSpace(std::string_view s) {
  if (s.empty()) return 0;
  if (std::string_view(" \t\n\r\v\f").find(s.back()) != std::string_view::npos) return 1;
  for (std::string_view sp : kUnicodeSpaces)
    if (s.size() >= sp.size() && s.substr(s.size() - sp.size()) == sp) return sp.size();
  return 0;
}

// Strips one white-space character at a time from each end until none is left, so "\t x " becomes
// "x".
std::string trimmed(std::string_view s) {
  while (size_t n = leadingSpace(s)) s.remove_prefix(n);
  while (size_t n = trailingSpace(s)) s.remove_suffix(n);
  return std::string(s);
}

template <class E>
StackElementFields fieldsOf(const E& e) {
  return {e.Name, e.Path, e.Source};
}

}  // namespace

// Each present element is first checked for empty fields, then compared with the names and paths
// seen before it. A duplicate is therefore reported at its second and each later occurrence.
Error validateStackElements(const StackElementList& elements, std::string_view kind) {
  const std::string k(kind);
  MultiError errs;
  std::set<std::string> names;
  std::set<std::string> paths;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!elements[i]) {
      errs.Append(Errorf("%s at index %d is nil", {k, static_cast<int64_t>(i)}));
      continue;
    }
    const std::string name = trimmed(elements[i]->name);
    const std::string path = trimmed(elements[i]->path);
    const std::string source = trimmed(elements[i]->source);
    if (name.empty()) errs.Append(Errorf("%s at index %d has empty name", {k, static_cast<int64_t>(i)}));
    if (source.empty()) errs.Append(Errorf("%s '%s' has empty source", {k, name}));
    if (path.empty()) errs.Append(Errorf("%s '%s' has empty path", {k, name}));
    // The lookup comes before the insert below, so an element is never compared with itself.
    // Trimmed values are compared, so " a" and "a" clash.
    if (names.count(name)) errs.Append(Errorf("duplicate %s name found: '%s'", {k, name}));
    if (paths.count(path)) errs.Append(Errorf("duplicate %s path found: '%s'", {k, path}));
    // Empty values are never stored, so several elements with an empty name get only the
    // empty-name error and no duplicate error.
    if (!name.empty()) names.insert(name);
    if (!path.empty()) paths.insert(path);
  }
  return errs.ErrorOrNil();
}

// The two early returns skip every element check. Units and stacks are checked in separate lists
// with separate sets, so a unit and a stack may share a name or a path.
Error ValidateStackConfig(const StackConfigFile* config) {
  if (config == nullptr) return Error::New("stack config cannot be nil");
  if (config->Units.empty() && config->Stacks.empty())
    return Error::New("stack config must contain at least one unit or stack");
  MultiError errs;
  errs.Append(validateConfigElementsGeneric(config->Units, "unit", fieldsOf<Unit>));
  errs.Append(validateConfigElementsGeneric(config->Stacks, "stack", fieldsOf<Stack>));
  return errs.ErrorOrNil();
}

}  // namespace cw::config
