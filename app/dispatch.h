// Dispatch of one decoded message to the document state, and framing of what goes back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/cw/state.h"
#include "server/logger/logger.h"
#include "server/rpc/framing.h"

namespace cw::app {

// Where responses and notifications go (standard output in the server).
class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Writes one whole frame; returns the failure text, or nullopt.
  virtual std::optional<std::string> Write(std::string_view frame) = 0;
};

// Frames `message` and writes it in one write. A failure is logged ("Failed to write
// response") and otherwise ignored.
template <class Message>
void writeResponse(logger::Logger& log, ResponseWriter& writer, const Message& message) {
  std::string frame = rpc::EncodeMessage(message);
  if (auto err = writer.Write(frame))
    log.Error("Failed to write response", "error", logger::Err{*err});
}

// The connection's lifecycle, as far as the main loop needs it.
struct Session {
  bool shutdownRequested = false;  // "shutdown" has been received
  std::optional<int> exitStatus;   // set by "exit": 0 after a shutdown, 1 without one
};

// Handles one message: logs it, decodes the record of a handled method (going on with what
// was decoded when that fails), asks `state`, and writes the answer, with the request's id as
// the client wrote it. A request without an id gets no answer. "shutdown" is answered with a
// null result; "exit" sets the session's exit status, after which the caller stops reading.
// Other methods that are not handled are ignored after the debug line. Never throws.
void handleMessage(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   Session& session, std::string_view method, std::string_view contents);

}  // namespace cw::app
