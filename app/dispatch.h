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

// Handles one message: logs it, decodes the record of a handled method (going on with what
// was decoded when that fails), asks `state`, and writes the answer. Methods that are not
// handled are ignored after the debug line. Never throws.
void handleMessage(logger::Logger& log, ResponseWriter& writer, server::State& state,
                   std::string_view method, std::string_view contents);

}  // namespace cw::app
