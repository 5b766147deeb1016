// Building, signing and sending one service request, and telling a service's answer from its error.
#include "aws/service_call.h"

#include <cctype>
#include <chrono>

#include "aws/errors.h"
#include "aws/sigv4.h"

namespace cw::aws {

namespace {

// One exchange's outcome: a response, or the error that replaced it.
struct Exchange {
  HttpResponse response;
  Error error;
};

// The steps are: check credentials, choose the region, resolve and split the endpoint, sign, then
// send. A non-empty region in the options overrides the configuration's. Credentials are checked
// before anything touches the network.
Exchange send(const ClientConfig& config, Service service, const std::string& operation,
              std::vector<std::pair<std::string, std::string>> headers, std::string body, const CallOptions& options) {
  const std::string name = ServiceName(service);
  if (!options.Anonymous && !config.Creds.HasKeys()) {
    return {{}, Error::Make<CallError>(name, operation, "no credentials to sign the request with")};
  }
  const std::string region = options.Region.empty() ? config.Region : options.Region;
  Endpoint endpoint = ResolveEndpoint(service, region, config.Env);
  auto url = SplitUrl(endpoint.Url);
  if (!url) {
    // The URL itself stays out of the message: it may carry user information.
    return {{}, Error::Make<CallError>(name, operation,
                                       "invalid endpoint URL (http:// or https:// and a host, without user "
                                       "information)")};
  }

  SignableRequest request;
  request.Host = url->Host;
  request.Path = url->Path;
  request.Query = url->Query;
  request.Headers = std::move(headers);
  request.Body = std::move(body);
  if (!options.Anonymous) {
    // The clock is read at signing time, right before sending, so the signed timestamp is as fresh
    // as it can be.
    SignRequest(request, config.Creds, endpoint.SigningRegion, name, std::chrono::system_clock::now());
  }

  HttpRequest http;
  http.Url = endpoint.Url;
  http.Headers = request.Headers;
  // Host is appended after signing, with the host the signature covered, so curl sends that value
  // instead of deriving its own from the URL.
  http.Headers.emplace_back("Host", request.Host);
  http.Body = std::move(request.Body);
  http.Limits = config.Limits;
  http.CABundle = config.CABundle;
  auto [response, err] = SendHttp(http);
  // The transport error becomes the cause, with an empty reason, giving messages such as "kms
  // Decrypt: could not connect to <url>: ...".
  if (err) return {{}, Error::Make<CallError>(name, operation, "", err)};
  return {std::move(response), Error()};
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// A short, printable excerpt of an unexpected answer, for the message.
std::string excerpt(const std::string& body) {
  std::string out;
  // Only the first 120 bytes are kept, and every byte outside printable ASCII, newlines included,
  // becomes a space.
  for (char c : body.substr(0, 120)) out += (c >= 0x20 && c < 0x7f) ? c : ' ';
  return out;
}

}  // namespace

// A space becomes "%20", not "+". For example, "a b/c" gives "a%20b%2Fc".
std::string FormEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one. For example, '/' (0x2F) gives "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

std::pair<XmlDocument, Error> CallQuery(const ClientConfig& config, Service service, const std::string& action,
                                        const std::string& version, const QueryParams& params,
                                        const CallOptions& options) {
  // Action and Version lead the body, followed by the parameters in the caller's order. For
  // example, "Action=ListAccountAliases&Version=2010-05-08".
  std::string body = "Action=" + FormEncode(action) + "&Version=" + FormEncode(version);
  for (const auto& [key, value] : params) body += "&" + FormEncode(key) + "=" + FormEncode(value);
  auto [response, err] = send(config, service, action,
                              {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}}, body, options);
  const std::string name = ServiceName(service);
  if (err) return {XmlDocument(), err};

  // The body is parsed before the status is checked, because error answers are XML too.
  auto doc = XmlDocument::Parse(response.Body);
  if (!isSuccess(response.Status)) {
    std::string code = doc ? doc->Text({"ErrorResponse", "Error", "Code"}).value_or("") : "";
    std::string message = doc ? doc->Text({"ErrorResponse", "Error", "Message"}).value_or("") : "";
    // With no <Code> element, the code falls back to the status, such as "HTTP503".
    if (code.empty()) code = "HTTP" + std::to_string(response.Status);
    // When the error body is not XML, a printable excerpt of it serves as the message.
    if (!doc) message = excerpt(response.Body);
    return {XmlDocument(),
            Error::Make<ServiceError>(name, action, response.Status, code, message)};
  }
  if (!doc) {
    return {XmlDocument(),
            Error::Make<CallError>(name, action, "answer is not XML: " + excerpt(response.Body))};
  }
  return {*doc, Error()};
}

std::pair<nlohmann::json, Error> CallJson(const ClientConfig& config, Service service, const std::string& targetPrefix,
                                          const std::string& operation, const nlohmann::json& body,
                                          const CallOptions& options) {
  auto [response, err] = send(config, service, operation,
                              {{"Content-Type", "application/x-amz-json-1.1"},
                               {"X-Amz-Target", targetPrefix + "." + operation}},
                              body.dump(), options);
  const std::string name = ServiceName(service);
  if (err) return {nullptr, err};

  // With no callback and exceptions off, a parse failure gives a discarded value instead of
  // throwing. That value is not an object, so it falls into the branches below.
  nlohmann::json answer = nlohmann::json::parse(response.Body, nullptr, false);
  if (!isSuccess(response.Status)) {
    std::string code;
    std::string message;
    if (answer.is_object()) {
      if (auto it = answer.find("__type"); it != answer.end() && it->is_string()) code = it->get<std::string>();
      // Both spellings are tried in order, so "Message" wins when an answer holds both.
      for (const char* key : {"message", "Message"}) {
        if (auto it = answer.find(key); it != answer.end() && it->is_string()) message = it->get<std::string>();
      }
    } else {
      message = excerpt(response.Body);
    }
    // For example, "com.amazonaws.kms#InvalidCiphertextException" becomes
    // "InvalidCiphertextException". A code with no '#' is kept as it is.
    if (size_t hash = code.rfind('#'); hash != std::string::npos) code = code.substr(hash + 1);
    if (code.empty()) code = "HTTP" + std::to_string(response.Status);
    return {nullptr, Error::Make<ServiceError>(name, operation, response.Status, code, message)};
  }
  if (!answer.is_object()) {
    return {nullptr, Error::Make<CallError>(name, operation, "answer is not a JSON object: " + excerpt(response.Body))};
  }
  return {std::move(answer), Error()};
}

}  // namespace cw::aws
