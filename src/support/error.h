// The error type of the configuration library and everything below it: a message, a reachable cause, testable kinds, combined lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cw {

class Error;

// What an error is. Error records with fields of their own (a path, a
// dependency name, ...) derive from it, so that a caller can find them in a
// chain with Error::As and read the fields.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
  // The error's whole text, including that of a wrapped cause when the
  // record's message shows it.
  virtual std::string Message() const = 0;
  // The wrapped cause, if any (what a %w in the message wraps).
  virtual const Error* Cause() const { return nullptr; }
  // The members of a combined error; empty for any other.
  virtual const std::vector<Error>* Members() const { return nullptr; }
};

// An error value: either no error (default) or one error, shared and
// immutable, so copies are cheap and an error can sit in many chains.
class Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorDetail> detail) : detail_(std::move(detail)) {}

  // A plain error with a message.
  static Error New(std::string message);
  // An error whose text is `message` and whose cause is `cause`; the
  // message is expected to already contain the cause's text where the
  // pattern put it (`"reading x: " + cause.Message()`).
  static Error Wrap(std::string message, Error cause);
  // An error record of type T made from `args`.
  template <class T, class... Args>
  static Error Make(Args&&... args) {
    return Error(std::make_shared<const T>(std::forward<Args>(args)...));
  }

  explicit operator bool() const { return detail_ != nullptr; }
  bool ok() const { return detail_ == nullptr; }

  // The text; "" when there is no error.
  std::string Message() const { return detail_ ? detail_->Message() : std::string(); }
  // The wrapped cause; no error when there is none.
  Error Cause() const;
  const ErrorDetail* detail() const { return detail_.get(); }

  // The first record of type T in this error, its causes, and (depth first,
  // in order) the members of combined errors; nullptr when there is none.
  template <class T>
  const T* As() const {
    const T* found = nullptr;
    Visit([&](const ErrorDetail& d) {
      found = dynamic_cast<const T*>(&d);
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  bool Is() const {
    return As<T>() != nullptr;
  }

 private:
  // Calls f on every detail of the chain until it returns true. Bounded:
  // a chain is walked at most a fixed number of steps deep.
  template <class F>
  void Visit(F&& f) const {
    visitDetails(*this, [](const ErrorDetail& d, void* ctx) { return (*static_cast<F*>(ctx))(d); }, &f, 0);
  }
  static bool visitDetails(const Error& e, bool (*f)(const ErrorDetail&, void*), void* ctx, int depth);

  std::shared_ptr<const ErrorDetail> detail_;
};

// An ordered list of errors reported as one: the library's evaluation goes
// on after most failures and hands back everything that went wrong.
// Appending flattens: a combined error added to another contributes its
// members, and "no error" contributes nothing.
class MultiError {
 public:
  void Append(const Error& e);
  bool empty() const { return errors_.empty(); }
  const std::vector<Error>& errors() const { return errors_; }
  // No error when empty, else the combined error (even for one member, so
  // that callers see one shape).
  Error ErrorOrNil() const;

 private:
  std::vector<Error> errors_;
};

// The entries of a list with every nested list (also one reached through a
// chain of single causes) replaced by its members, appended at the end.
std::vector<Error> FlattenErrors(const std::vector<Error>& errors);

// The text of a list of errors: "error occurred:" (one entry) or "N errors
// occurred:", an empty line, then the flattened entries joined by an empty
// line, each entry's first line prefixed with "* " and the others with two
// blanks, and a final line break.
std::string CombinedMessage(const std::vector<Error>& errors);

}  // namespace cw
