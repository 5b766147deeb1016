// `file` URIs: percent-coding, drive letters, UNC hosts.
#include "platform/uri.h"

#include "support/text.h"

namespace cw::platform {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each "%" must be followed by two hex digits of either case: "a%2fb" gives "a/b", while a
// trailing "%4" or "%zz" gives nullopt. A NUL byte, whether literal or decoded, rejects the whole
// string.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]);
      int lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}


// True for "C:", "c:/x" and "C:\x"; false for "C:x", where no separator follows the colon.
bool isDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\');
}

// Bytes a URI path may hold literally besides the unreserved ones (RFC 3986
// sub-delimiters that need no escaping in a path, ':' and '@'); '%', '?',
// '#' and blanks are always escaped.
bool isPathSafe(unsigned char c) {
  switch (c) {
    case '/':
    case '$':
    case '&':
    case '+':
    case ',':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// Every other byte becomes "%" and two uppercase hex digits: a blank gives "%20" and byte 0xE9
// gives "%E9".
void appendEncoded(std::string& out, std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (isUnreserved(c) || isPathSafe(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
}

}  // namespace

std::optional<std::string> FileNameFromURI(std::string_view uri, PathStyle style) {
  size_t colon = uri.find(':');
  if (colon == std::string_view::npos || !EqualFoldASCII(uri.substr(0, colon), "file")) {
    return std::nullopt;
  }
  std::string_view rest = uri.substr(colon + 1);
  // Query and fragment are cut off before decoding, so an escaped "%3F" stays in the path as a
  // literal "?".
  if (size_t cut = rest.find_first_of("?#"); cut != std::string_view::npos) {
    rest = rest.substr(0, cut);
  }
  std::string_view host;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    host = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  std::optional<std::string> decodedHost = percentDecode(host);
  std::optional<std::string> path = percentDecode(rest);
  if (!decodedHost || !path) return std::nullopt;
  // "localhost" in any letter case counts as no host.
  if (EqualFoldASCII(*decodedHost, "localhost")) decodedHost->clear();

  if (style == PathStyle::Posix) {
    if (!decodedHost->empty()) return std::nullopt;
    if (path->empty()) return std::nullopt;
    return path;
  }

  std::string name;
  if (!decodedHost->empty()) {
    // The host goes in front of the path before the separator swap below, so "srv" and "/share/x"
    // become "\\srv\share\x".
    name = "//" + *decodedHost + *path;
  } else {
    std::string_view p = *path;
    // "/C:/x" loses its leading slash, while "/C" and "/x" keep theirs.
    if (p.size() >= 3 && p[0] == '/' && isDrive(p.substr(1))) p.remove_prefix(1);
    name = std::string(p);
  }
  if (name.empty()) return std::nullopt;
  // Slashes that were decoded from "%2F" are turned into backslashes as well.
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

std::string URIFromFileName(std::string_view name, PathStyle style) {
  std::string path(name);
  std::string out = "file://";
  if (style == PathStyle::Windows) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    // Two leading slashes followed by a third character that is not a slash mark a UNC name;
    // "///x" falls through to the plain path case.
    if (path.size() > 2 && path[0] == '/' && path[1] == '/' && path[2] != '/') {
      // UNC name: the first element is the host.
      size_t slash = path.find('/', 2);
      std::string_view host = std::string_view(path).substr(
          2, slash == std::string::npos ? std::string::npos : slash - 2);
      appendEncoded(out, host);
      if (slash != std::string::npos) appendEncoded(out, std::string_view(path).substr(slash));
      return out;
    }
    if (isDrive(path)) {
      out += '/';
      out += path.substr(0, 2);
      appendEncoded(out, std::string_view(path).substr(2));
      return out;
    }
  }
  if (path.empty() || path[0] != '/') out += '/';
  appendEncoded(out, path);
  return out;
}

}  // namespace cw::platform
