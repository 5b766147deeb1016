// Dispatch of one decoded message to the document state, and framing of what goes back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/cw/state.h"
#include "server/logger/logger.h"
#include "server/rpc/framing.h"
#include "support/error.h"

namespace cw::app {

// Where responses and notifications go (standard output in the server).
class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Writes one whole frame; returns the failure, or no error.
  virtual Error Write(std::string_view frame) = 0;
};

// Frames `message` and writes it in one write. A failure is logged ("Failed to write
// response") and otherwise ignored.
template <class Message>
void writeResponse(logger::Logger& log, ResponseWriter& writer, const Message& message) {
  std::string frame = rpc::EncodeMessage(message);
  if (Error err = writer.Write(frame))
    log.Error("Failed to write response", "error", logger::Err{err.Message()});
}

// The connection's lifecycle, as far as the main loop needs it.
struct Session {
  bool shutdownRequested = false;  // "shutdown" has been received
  std::optional<int> exitStatus;   // set by "exit": 0 after a shutdown, 1 without one
};

// What a method's handler works with while it serves one message.
struct Context {
  logger::Logger& log;
  ResponseWriter& writer;
  server::State& state;
  Session& session;
};

// How a record that fails to decode is logged; the method then goes on with what was decoded.
struct DecodeFailure {
  std::string_view message;                // "Failed to parse hover request"
  logger::LogLevel level = logger::kError;
  std::string_view key = "error";          // the attribute holding the decoder's text
};

// A handler's outcome: the response to write, or the failure that kept it from one.
template <class Response>
using Answer = std::variant<Response, Error>;

// A request method: its record, how to serve it, and the empty form of its answer (what the
// client gets when the handler fails). `empty` must not fail. `afterAnswer`, when set, runs
// once the handler's response has been written.
template <class Record, class Response>
struct RequestMethod {
  std::string_view name;
  DecodeFailure onBadRecord;
  std::function<Answer<Response>(Context&, const Record&)> handle;
  std::function<Response(Context&, const Record&)> empty;
  std::function<void(Context&)> afterAnswer = nullptr;
};

// A notification method: its record and how to serve it; nothing is answered.
template <class Record>
struct NotificationMethod {
  std::string_view name;
  DecodeFailure onBadRecord;
  std::function<Error(Context&, const Record&)> handle;
};

// One entry of the dispatch table: a method name and the whole serving of its messages.
struct Method {
  std::string name;
  std::function<void(Context&, std::string_view contents)> serve;
};
using MethodTable = std::vector<Method>;

// The generic request handler: decodes the record (logging a failure and going on), drops a
// request without an id, runs the handler, and writes its response. A handler that fails,
// by an error value or by any exception, is logged ("Failed to handle message") and its
// request is still answered, with the empty form of its result.
template <class Record, class Response>
Method Serve(RequestMethod<Record, Response> m);

// The generic notification handler: decodes, runs the handler, logs a failure.
template <class Record>
Method Serve(NotificationMethod<Record> m);

// The server's methods: initialize, shutdown, exit, didOpen, didChange, hover, definition,
// completion, formatting, references, prepareRename and rename.
const MethodTable& StandardMethods();

// Handles one message: logs it, finds its method in `methods` (by exact name) and serves it,
// with the request's id as the client wrote it. A request without an id gets no answer.
// "shutdown" is answered with a null result; "exit" sets the session's exit status, after
// which the caller stops reading. Other methods are ignored after the debug line. Never throws.
void handleMessage(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   Session& session, std::string_view method, std::string_view contents,
                   const MethodTable& methods = StandardMethods());

namespace detail {

// Logs a handler's failure.
void logFailure(logger::Logger& log, std::string_view method, const Error& failure);
// A failure from the exception in flight (call only inside a catch block).
Error currentException();
// Logs a record that failed to decode, as `how` says.
void logBadRecord(logger::Logger& log, const DecodeFailure& how, const Error& error);
// True when the request has an id; logs the drop otherwise.
bool answerable(logger::Logger& log, std::string_view method,
                const std::optional<lsp::RequestId>& id);

}  // namespace detail

template <class Record, class Response>
Method Serve(RequestMethod<Record, Response> m) {
  std::string name(m.name);
  return Method{name, [m = std::move(m)](Context& ctx, std::string_view contents) {
                  Record req;
                  Error failure;
                  try {
                    if (Error err = lsp::Decode(contents, req))
                      detail::logBadRecord(ctx.log, m.onBadRecord, err);
                    if (!detail::answerable(ctx.log, m.name, req.id)) return;
                    Answer<Response> answer = m.handle(ctx, req);
                    if (Response* response = std::get_if<Response>(&answer)) {
                      writeResponse(ctx.log, ctx.writer, *response);
                      if (m.afterAnswer) m.afterAnswer(ctx);
                      return;
                    }
                    failure = std::get<Error>(answer);
                  } catch (...) {
                    failure = detail::currentException();
                  }
                  detail::logFailure(ctx.log, m.name, failure);
                  // A request that failed to decode this far has no id to answer to.
                  if (req.id) writeResponse(ctx.log, ctx.writer, m.empty(ctx, req));
                }};
}

template <class Record>
Method Serve(NotificationMethod<Record> m) {
  std::string name(m.name);
  return Method{name, [m = std::move(m)](Context& ctx, std::string_view contents) {
                  Record req;
                  Error failure;
                  try {
                    if (Error err = lsp::Decode(contents, req))
                      detail::logBadRecord(ctx.log, m.onBadRecord, err);
                    failure = m.handle(ctx, req);
                  } catch (...) {
                    failure = detail::currentException();
                  }
                  if (failure) detail::logFailure(ctx.log, m.name, failure);
                }};
}

}  // namespace cw::app
