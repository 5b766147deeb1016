// Framing of JSON-RPC messages: cutting frames from a byte stream, reading their method,
// and wrapping outgoing messages.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cw::rpc {

// Largest whole frame (header block, separator and body) the input buffer may hold.
inline constexpr size_t kMaxFrameSize = 65536;

// Result of Split. No token and no error means "read more input and call again".
struct SplitResult {
  size_t advance = 0;
  std::optional<std::string_view> token;  // the whole frame, header included; views `data`
  std::optional<std::string> error;       // the input cannot be framed any further
};

// Token function of the scanner: finds the first complete frame at the start of `data`.
// The header's first 16 bytes are skipped by position and the rest up to "\r\n\r\n" must be
// a decimal length; anything else there (a second header line, a trailing blank, a header
// block shorter than 16 bytes, a negative length) is an error. `atEOF` is not consulted.
SplitResult Split(std::string_view data, bool atEOF);

// Method name and body of one frame. `content` views the frame passed to DecodeMessage, or
// `storage` when the body had to be repaired; it stays valid while both are alive.
struct DecodedMessage {
  std::string method;
  std::string_view content;
  std::optional<std::string> error;
  std::unique_ptr<std::string> storage;
};

// Reads the method of one whole frame as returned by Split. Fails when the separator is
// missing, the length does not parse, the body is not JSON, or "method" is not a string.
// A body without "method" has the empty method. Bytes that are not valid UTF-8 are each
// replaced by U+FFFD in `content` instead of failing the whole message.
DecodedMessage DecodeMessage(std::string_view msg);

// Compact JSON of `msg` after the header "Content-Length: <bytes>\r\n\r\n". Invalid UTF-8 in
// strings is replaced rather than failing.
std::string EncodeMessage(const nlohmann::ordered_json& msg);

template <class T>
std::string EncodeMessage(const T& msg) {
  return EncodeMessage(nlohmann::ordered_json(msg));
}

}  // namespace cw::rpc
