// Canonical request, string to sign and the derived signing key of Signature Version 4.
#include "aws/sigv4.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "aws/crypto.h"

namespace cw::aws {

namespace {

// Lower-cases byte by byte through std::tolower. The cast to unsigned char keeps bytes above 127
// from reaching tolower as negative values, which it does not accept.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Header values are signed trimmed, with inner runs of blanks folded to one.
std::string trimAll(const std::string& value) {
  std::string out;
  bool pendingBlank = false;
  // A blank only sets a pending flag, which becomes one space just before the next non-blank, so
  // leading and trailing blanks vanish: "  a \t b " gives "a b".
  for (char c : value) {
    if (c == ' ' || c == '\t') {
      // Stays false until something is written, which is what drops leading blanks.
      pendingBlank = !out.empty();
      continue;
    }
    if (pendingBlank) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

// Signed headers by lower-case name; repeated names join their values with
// commas in the order given.
std::map<std::string, std::string> headersToSign(const SignableRequest& r) {
  std::map<std::string, std::string> headers;
  for (const auto& [name, value] : r.Headers) {
    std::string key = lower(name);
    // emplace keeps the first value of a name. A repeat in any case appends to it, so "X-A: 1"
    // then "x-a: 2" give "x-a" → "1,2".
    auto [it, inserted] = headers.emplace(key, trimAll(value));
    if (!inserted) it->second += "," + trimAll(value);
  }
  // Host is always signed. A host header already in Headers wins over r.Host.
  if (!headers.contains("host")) headers["host"] = r.Host;
  return headers;
}

std::string canonicalQuery(const std::string& query) {
  if (query.empty()) return "";
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // Splits on '&'. A part without '=' becomes a key with an empty value, so "b=2&a" ends up as
  // "a=&b=2" after sorting.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(start, end - start);
    size_t eq = part.find('=');
    if (eq == std::string::npos) {
      pairs.emplace_back(part, "");
    } else {
      pairs.emplace_back(part.substr(0, eq), part.substr(eq + 1));
    }
    start = end + 1;
  }
  // Pairs sort by key, then by value for a repeated key. Parts are already encoded, so nothing is
  // encoded here.
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    out += k + "=" + v;
  }
  return out;
}

// Names come from a std::map, so they are lower-case and sorted, e.g.
// "content-type;host;x-amz-date".
std::string signedHeaderList(const std::map<std::string, std::string>& headers) {
  std::string out;
  for (const auto& [name, value] : headers) {
    if (!out.empty()) out += ';';
    out += name;
  }
  return out;
}

// Every existing header of this name, in any case, is removed first, so the header ends up in the
// request once.
void setHeader(SignableRequest& r, const std::string& name, const std::string& value) {
  std::string key = lower(name);
  std::erase_if(r.Headers, [&](const auto& h) { return lower(h.first) == key; });
  r.Headers.emplace_back(name, value);
}

}  // namespace

std::string AmzDate(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // The day floor is the UTC midnight before now, and the remainder is the time of day. The result
  // is "YYYYMMDDTHHMMSSZ".
  auto day = floor<days>(now);
  year_month_day ymd{day};
  hh_mm_ss hms{floor<seconds>(now - day)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                int(hms.seconds().count()));
  return buf;
}

std::string CanonicalRequest(const SignableRequest& r) {
  auto headers = headersToSign(r);
  // Method, path, query, headers, a blank line, the signed names and the body hash, each ending
  // with a newline except the last.
  std::string out = r.Method + "\n" + (r.Path.empty() ? "/" : r.Path) + "\n" + canonicalQuery(r.Query) + "\n";
  for (const auto& [name, value] : headers) out += name + ":" + value + "\n";
  out += "\n" + signedHeaderList(headers) + "\n" + HexEncode(Sha256(r.Body));
  return out;
}

void SignRequest(SignableRequest& r, const Credentials& credentials, const std::string& region,
                 const std::string& service, std::chrono::system_clock::time_point now) {
  // An Authorization from an earlier signing would otherwise be signed as an ordinary header.
  std::erase_if(r.Headers, [](const auto& h) { return lower(h.first) == "authorization"; });
  const std::string amzDate = AmzDate(now);
  // The first eight characters of AmzDate are the YYYYMMDD day used in the scope.
  const std::string date = amzDate.substr(0, 8);
  // Date and token are set before the canonical request is built, so both are signed.
  setHeader(r, "X-Amz-Date", amzDate);
  if (!credentials.SessionToken.empty()) setHeader(r, "X-Amz-Security-Token", credentials.SessionToken);

  const std::string scope = date + "/" + region + "/" + service + "/aws4_request";
  const std::string stringToSign =
      "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + HexEncode(Sha256(CanonicalRequest(r)));
  // Each HMAC is keyed by the previous result: secret, then date, region, service and the
  // "aws4_request" terminator.
  std::string key = HmacSha256("AWS4" + credentials.SecretAccessKey, date);
  key = HmacSha256(key, region);
  key = HmacSha256(key, service);
  key = HmacSha256(key, "aws4_request");
  const std::string signature = HexEncode(HmacSha256(key, stringToSign));

  // Appended after the signature is computed, so Authorization is not among the signed headers. r
  // is unchanged since CanonicalRequest ran, so the signed list matches it.
  r.Headers.emplace_back("Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials.AccessKeyID + "/" + scope +
                                              ", SignedHeaders=" + signedHeaderList(headersToSign(r)) +
                                              ", Signature=" + signature);
}

}  // namespace cw::aws
