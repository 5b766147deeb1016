// The client's error records: a service's refusal with its code, and a failure to configure the client.
#pragma once

#include <string>

#include "support/error.h"

namespace cw::aws {

// A service answered with an error. Code is the service's error code
// ("SignatureDoesNotMatch", "AccessDenied", "InvalidCiphertextException");
// Message is the service's own text, shown as received.
class ServiceError : public ErrorDetail {
 public:
  ServiceError(std::string service, std::string operation, long status, std::string code, std::string message)
      : Service(std::move(service)),
        Operation(std::move(operation)),
        Status(status),
        Code(std::move(code)),
        ServiceMessage(std::move(message)) {}
  // "<service> <operation>: <code>: <message> (HTTP <status>)".
  std::string Message() const override;

  std::string Service;
  std::string Operation;
  long Status;
  std::string Code;
  std::string ServiceMessage;
};

// A call that got no usable answer: no connection, a timeout, or an answer
// that is not the service's format. The cause is the transport's error when
// there is one.
class CallError : public ErrorDetail {
 public:
  CallError(std::string service, std::string operation, std::string reason, Error cause = Error())
      : service_(std::move(service)), operation_(std::move(operation)), reason_(std::move(reason)),
        cause_(std::move(cause)) {}
  // "<service> <operation>: <reason>[: <cause>]".
  std::string Message() const override;
  const Error* Cause() const override { return cause_ ? &cause_ : nullptr; }

 private:
  std::string service_;
  std::string operation_;
  std::string reason_;
  Error cause_;
};

// The client could not be configured: no credentials found, a profile that
// does not exist or cannot be used, a role that could not be assumed.
class ConfigError : public ErrorDetail {
 public:
  explicit ConfigError(std::string reason, Error cause = Error())
      : reason_(std::move(reason)), cause_(std::move(cause)) {}
  // "aws configuration: <reason>[: <cause>]".
  std::string Message() const override;
  const Error* Cause() const override { return cause_ ? &cause_ : nullptr; }

 private:
  std::string reason_;
  Error cause_;
};

}  // namespace cw::aws
