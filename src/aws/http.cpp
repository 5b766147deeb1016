// The curl easy interface behind SendHttp: fixed timeouts, no signals, no redirects, a bounded body.
#include "aws/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace cw::aws {

namespace {

// 4u << 20 is 4,194,304 bytes (4 MiB), the cap on a response body.
constexpr size_t kMaxBody = 4u << 20;

// std::call_once runs curl_global_init exactly once even when several threads send at the same
// moment.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The flag records that the body cap ended the transfer, so that case can be told apart from
// curl's own failures.
struct BodySink {
  std::string body;
  bool tooLarge = false;
};

// The size test comes before the append, so the body never grows past kMaxBody. For example, with
// 10 bytes left under the cap, a 16-byte chunk is refused whole and nothing of it is kept.
size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
  auto* sink = static_cast<BodySink*>(userdata);
  size_t n = size * count;
  if (sink->body.size() + n > kMaxBody) {
    sink->tooLarge = true;
    return 0;  // curl aborts the transfer
  }
  sink->body.append(data, n);
  return n;
}

// With these deleters in unique_ptr, every early return frees the easy handle and the header list.
struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Only timeouts and failures to resolve or connect get their own kinds; every other curl code
// becomes Other.
TransportError::Kind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportError::Kind::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransportError::Kind::Connect;
    default:
      return TransportError::Kind::Other;
  }
}

}  // namespace

std::string TransportError::Message() const {
  switch (kind_) {
    case Kind::Timeout:
      return "request to " + url_ + " timed out: " + reason_;
    case Kind::Connect:
      return "could not connect to " + url_ + ": " + reason_;
    case Kind::Other:
      break;
  }
  return "request to " + url_ + " failed: " + reason_;
}

// The call runs in this order: set up the handle, build the header list, set the options, perform,
// then check the size cap before the curl code. Each call uses its own handle, and all state lives
// in this frame.
std::pair<HttpResponse, Error> SendHttp(const HttpRequest& request) {
  initCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {{}, Error::Make<TransportError>(TransportError::Kind::Other, request.Url, "cannot start curl")};
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  // curl would otherwise ask for "100-continue" on larger bodies and wait
  // for the answer to that first.
  std::vector<std::string> lines{"Expect:"};
  // Header lines follow "Expect:" in the request's order. An empty value after the colon makes
  // curl drop that header.
  for (const auto& [name, value] : request.Headers) lines.push_back(name + ": " + value);
  for (const std::string& line : lines) {
    // curl_slist_append returns the list's head, or null on failure. The head changes only on the
    // first append, from null to the new node; resetting the pointer at any other time would free
    // the live list.
    curl_slist* head = curl_slist_append(headers.get(), line.c_str());
    if (head == nullptr) {
      return {{}, Error::Make<TransportError>(TransportError::Kind::Other, request.Url, "out of memory")};
    }
    // The head stays the same once the list has one element.
    if (head != headers.get()) headers.reset(head);
  }

  BodySink sink;
  // The buffer starts zeroed, so an empty buffer after a failure shows that curl wrote no detail,
  // and curl_easy_strerror is used instead.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  // Restricting protocols makes any other scheme in the URL fail inside curl_easy_perform.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without NOSIGNAL, curl's timeouts could rely on signals, which is unsafe when several threads
  // call at once.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.Limits.Connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Limits.Total.count()));
  // curl keeps only pointers to the header list, errbuf, the sink and the body. All of them
  // outlive curl_easy_perform in this frame or in the caller's request.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  if (!request.CABundle.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.CABundle.c_str());
  if (request.Method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The size is given explicitly, so the body is sent whole even if it holds zero bytes, and
    // curl does not call strlen on it.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  } else {
    // Any method other than POST is set as a custom verb with no body attached.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }

  CURLcode code = curl_easy_perform(c);
  // Refusing a chunk makes curl end with a write error, so the flag is checked first to report the
  // cap rather than a generic failure.
  if (sink.tooLarge) {
    return {{}, Error::Make<TransportError>(TransportError::Kind::Other, request.Url, "response body too large")};
  }
  if (code != CURLE_OK) {
    std::string reason = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(code);
    return {{}, Error::Make<TransportError>(kindOf(code), request.Url, reason)};
  }
  HttpResponse response;
  // Any status that comes back, an error status included, is returned with its body for the caller
  // to judge.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  response.Body = std::move(sink.body);
  return {response, Error()};
}

}  // namespace cw::aws
