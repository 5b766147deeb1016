// Diagnostics: problems found in a source file, reported with their places.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hcl/diag/range.h"

namespace cw::hcl {

enum class Severity : int { Invalid = 0, Error = 1, Warning = 2 };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string summary;
  std::string detail;
  // The construct the problem is about, when there is one.
  std::optional<Range> subject;
  // A wider range giving context around the subject, when useful.
  std::optional<Range> context;
};

// An ordered list of diagnostics as every parse and evaluation returns it.
class Diagnostics {
 public:
  Diagnostics() = default;

  void Add(Diagnostic d) { items_.push_back(std::move(d)); }
  void Append(const Diagnostics& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  }
  void Append(Diagnostics&& other);

  bool HasErrors() const;
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const Diagnostic& operator[](size_t i) const { return items_[i]; }
  const std::vector<Diagnostic>& items() const { return items_; }

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace cw::hcl
