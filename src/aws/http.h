// One HTTP exchange over libcurl, bounded in time and size, with failures as error values.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/error.h"

namespace cw::aws {

// How long a call may take. An analysis on every keystroke waits for these
// calls, so both bounds are a few seconds at most.
struct Timeouts {
  std::chrono::milliseconds Connect{2000};
  std::chrono::milliseconds Total{5000};
};

struct HttpRequest {
  std::string Method = "POST";
  std::string Url;
  // Sent as given, in order; the Host header among them replaces curl's own.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  Timeouts Limits;
  // A CA bundle file to trust instead of the system's; empty for the system's.
  std::string CABundle;
};

struct HttpResponse {
  long Status = 0;
  std::string Body;
};

// Why a request got no answer.
class TransportError : public ErrorDetail {
 public:
  enum class Kind { Timeout, Connect, Other };
  TransportError(Kind kind, std::string url, std::string reason)
      : kind_(kind), url_(std::move(url)), reason_(std::move(reason)) {}
  std::string Message() const override;
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
  std::string url_;
  std::string reason_;
};

// Sends the request and returns the status and body of whatever answer
// came, also for error statuses. No answer within the limits, a refused
// connection, a body over 4 MiB or an unsupported scheme (only http and
// https) give a TransportError. Redirects are not followed. Safe to call
// from several threads at once.
std::pair<HttpResponse, Error> SendHttp(const HttpRequest& request);

}  // namespace cw::aws
