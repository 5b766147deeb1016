// base64, gzip, URL and text-encoding functions.
#include <zlib.h>

#include <array>
#include <string>

#include "hclfuncs/bytes.h"
#include "hclfuncs/charsets.h"
#include "hclfuncs/families.h"
#include "hclfuncs/function_helpers.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

hcl::Function base64EncodeFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Standard base64 of the string's UTF-8 bytes.";
  spec.params = {Param("str", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    return Value::StringValNormalized(Base64Encode(args[0].AsString()));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function base64DecodeFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The UTF-8 text encoded in standard base64.";
  spec.params = {Param("str", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    std::string_view s = args[0].AsString();
    auto decoded = Base64Decode(s);
    // Base64 failure is reported first, quoting the whole input; only well-formed base64 reaches
    // the UTF-8 check.
    if (!decoded) return CallError("failed to decode base64 data '" + std::string(s) + "'");
    if (!IsValidUtf8(*decoded)) return CallError("the result of decoding the provided string is not valid UTF-8");
    return Value::StringVal(*decoded);
  };
  return hcl::Function(std::move(spec));
}

// gzip in the reference's layout: no name, zero time, "unknown" system, and
// a flush before the end, so an empty stored block precedes the final
// (also empty, stored) block.
std::optional<std::string> gzipBytes(std::string_view data) {
  // The ten-byte gzip header is written by hand because the deflate stream below is raw.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  z_stream zs{};
  // Negative window bits (-15) make zlib emit raw deflate with no zlib header or trailer, which
  // leaves the gzip framing to this function.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::array<unsigned char, 16384> buf{};
  int rc = Z_OK;
  // Z_SYNC_FLUSH compresses all input and ends on a byte boundary with an empty stored block. The
  // loop repeats while a call fills the whole 16 KiB buffer, since more output may be pending.
  do {
    zs.next_out = buf.data();
    zs.avail_out = static_cast<uInt>(buf.size());
    rc = deflate(&zs, Z_SYNC_FLUSH);
    out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - zs.avail_out);
  } while (rc == Z_OK && zs.avail_out == 0);
  deflateEnd(&zs);
  // Z_BUF_ERROR here means a repeated flush had nothing left to do, which is not a failure.
  // deflateEnd has already released the stream either way.
  if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;
  // The final empty stored block is appended directly rather than produced by finishing the
  // deflate stream.
  out.append("\x01\x00\x00\xff\xff", 5);
  // The gzip trailer holds the CRC-32 of the uncompressed data and then its length, each as four
  // little-endian bytes.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  uint32_t size = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xff);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xff);
  return out;
}

hcl::Function base64GzipFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Standard base64 of the gzip-compressed UTF-8 bytes of the string.";
  spec.params = {Param("str", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    std::string_view s = args[0].AsString();
    // Keeps the length within the 32-bit counts that gzipBytes casts to for zlib and the trailer.
    if (s.size() > UINT32_MAX) return CallError("string is too large to compress");
    auto gz = gzipBytes(s);
    if (!gz) return CallError("failed to compress the string");
    return Value::StringValNormalized(Base64Encode(*gz));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function urlEncodeFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The string escaped for a URL query: spaces as +, other reserved bytes as %XX.";
  spec.params = {Param("str", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : args[0].AsString()) {
      // Letters, digits and - _ . ~ pass through unchanged.
      bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '~';
      if (unreserved) {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        // Each other byte becomes uppercase hex, so "/" becomes %2F and a multibyte character such
        // as "é" becomes %C3%A9.
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return Value::StringValNormalized(std::move(out));
  };
  return hcl::Function(std::move(spec));
}

std::string unsupportedCharset(std::string_view name) {
  // The name is quoted as the caller wrote it.
  return GoQuote(name) + " is not a supported IANA encoding name or alias in this Terraform version";
}

hcl::Function textEncodeFunction() {
  hcl::FunctionSpec spec;
  spec.description = "Standard base64 of the string encoded in the named character set.";
  spec.params = {Param("string", Type::String()), Param("encoding", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto charset = LookupCharset(args[1].AsString());
    // An unknown encoding is reported on the second argument before the text is touched.
    if (!charset) return ArgError(1, unsupportedCharset(args[1].AsString()));
    auto encoded = EncodeCharset(*charset, args[0].AsString());
    if (!encoded) {
      return ArgError(0, "the given string contains characters that cannot be represented in " +
                             std::string(charset->canonical));
    }
    return Value::StringValNormalized(Base64Encode(*encoded));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function textDecodeFunction() {
  hcl::FunctionSpec spec;
  spec.description = "The text of base64 bytes in the named character set.";
  spec.params = {Param("source", Type::String()), Param("encoding", Type::String())};
  spec.return_type = Type::String();
  spec.impl = [](const FunctionArgs& args) -> FunctionResult {
    auto charset = LookupCharset(args[1].AsString());
    if (!charset) return ArgError(1, unsupportedCharset(args[1].AsString()));
    // Base64Decode fills this in, and it is read only when decoding fails.
    size_t offset = 0;
    auto bytes = Base64Decode(args[0].AsString(), &offset);
    if (!bytes) {
      // "is has" is the reference's wording.
      return ArgError(0, "the given value is has an invalid base64 symbol at offset " + std::to_string(offset));
    }
    // The decoded bytes must be valid in the charset and decode to no replacement character;
    // otherwise the first argument is blamed.
    auto text = DecodeCharset(*charset, *bytes);
    if (!text) {
      return ArgError(0, "the given string contains symbols that are not defined for " +
                             std::string(charset->canonical));
    }
    return Value::StringVal(*text);
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

// Registers the six encoding functions; an entry already under the same name is replaced.
void AddEncodingFunctions(hcl::FunctionMap& functions) {
  functions["base64encode"] = base64EncodeFunction();
  functions["base64decode"] = base64DecodeFunction();
  functions["base64gzip"] = base64GzipFunction();
  functions["urlencode"] = urlEncodeFunction();
  functions["textencodebase64"] = textEncodeFunction();
  functions["textdecodebase64"] = textDecodeFunction();
}

}  // namespace cw::hclfuncs
