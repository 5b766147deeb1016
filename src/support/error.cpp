// Plain, wrapping and combined errors, and the walk that finds a record in a chain.
#include "support/error.h"

namespace cw {
namespace {

class PlainError : public ErrorDetail {
 public:
  explicit PlainError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

class WrappedError : public ErrorDetail {
 public:
  WrappedError(std::string message, Error cause) : message_(std::move(message)), cause_(std::move(cause)) {}
  std::string Message() const override { return message_; }
  const Error* Cause() const override { return cause_ ? &cause_ : nullptr; }

 private:
  std::string message_;
  Error cause_;
};

class CombinedError : public ErrorDetail {
 public:
  explicit CombinedError(std::vector<Error> errors) : errors_(std::move(errors)) {}
  std::string Message() const override { return CombinedMessage(errors_); }
  const std::vector<Error>* Members() const override { return &errors_; }

 private:
  std::vector<Error> errors_;
};

// Deeper chains than this are not searched: errors are built by code, and
// a chain this long would be a loop in the making.
constexpr int kMaxChainDepth = 256;

}  // namespace

Error Error::New(std::string message) { return Make<PlainError>(std::move(message)); }

Error Error::Wrap(std::string message, Error cause) {
  return Make<WrappedError>(std::move(message), std::move(cause));
}

Error Error::Cause() const {
  if (!detail_) return {};
  const Error* c = detail_->Cause();
  return c ? *c : Error();
}

bool Error::visitDetails(const Error& e, bool (*f)(const ErrorDetail&, void*), void* ctx, int depth) {
  const Error* cur = &e;
  for (; cur && cur->detail_ && depth < kMaxChainDepth; ++depth) {
    if (f(*cur->detail_, ctx)) return true;
    if (const auto* members = cur->detail_->Members()) {
      for (const Error& m : *members)
        if (visitDetails(m, f, ctx, depth + 1)) return true;
    }
    cur = cur->detail_->Cause();
  }
  return false;
}

void MultiError::Append(const Error& e) {
  if (!e) return;
  if (const auto* members = e.detail()->Members()) {
    for (const Error& m : *members) Append(m);
    return;
  }
  errors_.push_back(e);
}

Error MultiError::ErrorOrNil() const {
  if (errors_.empty()) return {};
  return Error::Make<CombinedError>(errors_);
}

std::vector<Error> FlattenErrors(const std::vector<Error>& errors) {
  // Entries are examined in order; a list (or an entry whose chain of
  // single causes reaches a list) is replaced by its members, appended at
  // the end, and the examination goes on at the same position.
  std::vector<Error> work = errors;
  std::vector<Error> out;
  for (size_t i = 0; i < work.size(); ++i) {
    const std::vector<Error>* members = nullptr;
    const Error* cur = &work[i];
    for (int depth = 0; cur && *cur && depth < kMaxChainDepth; ++depth) {
      if ((members = cur->detail()->Members())) break;
      cur = cur->detail()->Cause();
    }
    if (members) {
      std::vector<Error> copy = *members;
      work.insert(work.end(), copy.begin(), copy.end());
      continue;
    }
    out.push_back(work[i]);
  }
  return out;
}

std::string CombinedMessage(const std::vector<Error>& errors) {
  std::vector<Error> flat = FlattenErrors(errors);
  std::string out = flat.size() == 1 ? "error occurred:" : std::to_string(flat.size()) + " errors occurred:";
  out += "\n\n";
  for (size_t i = 0; i < flat.size(); ++i) {
    if (i > 0) out += "\n\n";
    out += "* ";
    std::string text = flat[i].Message();
    for (size_t k = 0; k < text.size(); ++k) {
      char c = text[k];
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
      out += c;
      if (c == '\n') out += "  ";
    }
  }
  out += '\n';
  return out;
}

}  // namespace cw
