// Evaluation contexts and name suggestions.
#include "hcl/eval/context.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cw::hcl {

// The maps are created on first mutable access. A context that never had a map is skipped by the
// lookups.
VariableMap& EvalContext::Variables() {
  if (!variables_) variables_.emplace();
  return *variables_;
}

FunctionMap& EvalContext::Functions() {
  if (!functions_) functions_.emplace();
  return *functions_;
}

// The lookup walks from this context up through its parents, and the first context that defines
// the name wins. A child therefore shadows the same name in an ancestor.
const Value* EvalContext::LookupVariable(std::string_view name) const {
  for (const EvalContext* c = this; c != nullptr; c = c->parent_) {
    if (!c->variables_) continue;
    auto it = c->variables_->find(name);
    if (it != c->variables_->end()) return &it->second;
  }
  return nullptr;
}

const Function* EvalContext::LookupFunction(std::string_view name) const {
  for (const EvalContext* c = this; c != nullptr; c = c->parent_) {
    if (!c->functions_) continue;
    auto it = c->functions_->find(name);
    if (it != c->functions_->end()) return &it->second;
  }
  return nullptr;
}

// The nearest context in the parent chain that has a budget supplies it.
StepBudget* EvalContext::Budget() const {
  for (const EvalContext* c = this; c != nullptr; c = c->parent_)
    if (c->budget_) return c->budget_.get();
  return nullptr;
}

namespace {

// Code points of s; each byte of invalid UTF-8 counts as one unit.
std::vector<uint32_t> codePoints(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The length is read from the lead byte's high bits: 110 gives 2, 1110 gives 3 and 11110 gives
    // 4. A continuation byte or any other lead gives 0, which marks the byte as invalid.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (!ok) {
      // Adding 0x110000 keeps each invalid byte distinct from every real code point and from
      // invalid bytes of a different value.
      out.push_back(0x110000u + c);  // outside Unicode: never equal to a real code point
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// The edit distance is computed with a single row. diag holds the previous row's value at j-1
// before row[j] is overwritten. For example, "cat" against "cut" gives 1.
size_t levenshtein(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// The first candidate in list order within distance 2 is returned, which is not necessarily the
// closest one. For example, "lenght" matches "length" at distance 2. When no candidate is close
// enough, the result is "".
std::string NameSuggestion(std::string_view name, const std::vector<std::string_view>& candidates) {
  auto given = codePoints(name);
  for (std::string_view c : candidates) {
    auto cand = codePoints(c);
    // Lengths differing by 3 or more can never be within the distance.
    size_t diff = given.size() > cand.size() ? given.size() - cand.size() : cand.size() - given.size();
    // The length difference is a lower bound on the edit distance, so these candidates skip the
    // quadratic computation.
    if (diff >= 3) continue;
    if (levenshtein(given, cand) < 3) return std::string(c);
  }
  return "";
}

}  // namespace cw::hcl
