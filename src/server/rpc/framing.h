// Framing of JSON-RPC messages: cutting frames from a byte stream, reading their method,
// and wrapping outgoing messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace cw::rpc {

// Largest message body (the Content-Length) the server reads. A document of tens of
// MiB fits; a larger message is read past without being kept (see Scanner).
inline constexpr uint64_t kMaxContentLength = 64ull << 20;
// Largest header block; header blocks are a few dozen bytes, so more means the input is not
// framed at all.
inline constexpr size_t kMaxHeaderBlockSize = 8192;

// The header block at the start of `data`, when it is complete.
struct FrameHeader {
  bool complete = false;             // false: no "\r\n\r\n" yet, read more
  size_t size = 0;                   // bytes of the header block and its separator
  uint64_t contentLength = 0;        // bytes of the body that follows
  std::optional<std::string> error;  // the input cannot be framed any further
};

// Reads the header block at the start of `data`: header lines "Name: value" separated by
// "\r\n" and ended by an empty line. Names compare in any letter case; "Content-Length" is
// required and must be a decimal number (a leading plus sign and blanks around it are
// allowed); every other header, such as Content-Type, is ignored. A line without a colon,
// a missing, unreadable or twice-different length, or a header block longer than
// kMaxHeaderBlockSize is an error.
FrameHeader ReadHeader(std::string_view data);

// Result of Split. No token and no error means "read more input and call again".
struct SplitResult {
  size_t advance = 0;
  std::optional<std::string_view> token;  // the whole frame, header included; views `data`
  std::optional<std::string> error;       // the input cannot be framed any further
};

// Finds the first complete frame at the start of `data` (header as in ReadHeader). Knows no
// size limit of its own: the Scanner decides what to read past. `atEOF` is not consulted.
SplitResult Split(std::string_view data, bool atEOF);

// Method name and body of one frame. `content` views the frame passed to DecodeMessage, or
// `storage` when the body had to be repaired; it stays valid while both are alive.
struct DecodedMessage {
  std::string method;
  std::string_view content;
  Error error;  // set when the frame does not read as a message; the method is then empty
  std::unique_ptr<std::string> storage;
};

// Reads the method of one whole frame as returned by Split. Fails when the separator is
// missing, the header does not read, the body is not JSON, or "method" is not a string.
// A body without "method" has the empty method. Bytes that are not valid UTF-8 are each
// replaced by U+FFFD in `content` instead of failing the whole message, and so is a
// \u escape of a lone UTF-16 surrogate (which no JSON reader turns into text).
DecodedMessage DecodeMessage(std::string_view msg);

// Compact JSON of `msg` after the header "Content-Length: <bytes>\r\n\r\n". Invalid UTF-8 in
// strings is replaced rather than failing.
std::string EncodeMessage(const nlohmann::ordered_json& msg);

template <class T>
std::string EncodeMessage(const T& msg) {
  return EncodeMessage(nlohmann::ordered_json(msg));
}

}  // namespace cw::rpc
