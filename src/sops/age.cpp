// Reading and opening age files: the textual header, the stanzas' key wrapping, the header MAC and the chunked payload.
#include "sops/age.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "sops/crypto.h"

namespace cw::sops {

namespace {

// The first header line; parseHeader compares it byte for byte, so any other version line is
// refused.
constexpr std::string_view kIntro = "age-encryption.org/v1\n";
constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr std::string_view kArmorEnd = "-----END AGE ENCRYPTED FILE-----";
// The Bech32 alphabet: a character's position in it is its 5-bit value.
constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
// 2^20 rounds of scrypt with r = 8 take 1 GiB; files made with the usual
// work factor (18) stay well below.
constexpr int kMaxScryptLogN = 20;
// Plaintext bytes per payload chunk; each sealed chunk carries 16 more for its Poly1305 tag.
constexpr size_t kChunk = 64 * 1024;

// One recipient stanza: "-> type args…" followed by its base64 body, stored decoded.
struct Stanza {
  std::string type;
  std::vector<std::string> args;
  std::string body;
};

// macedPart holds the exact input bytes the header MAC covers; payload views the input right after
// the MAC line, so it lives only as long as the text passed to parseHeader.
struct Header {
  std::vector<Stanza> stanzas;
  std::string macedPart;  // from the intro up to and including "---"
  std::string mac;
  std::string_view payload;
};

// Bech32 checksum over 5-bit values: each step shifts the 30-bit state left by five, adds the
// value, and folds the five bits shifted out back in through kGen. A valid string gives 1.
uint32_t polymod(const std::vector<uint8_t>& values) {
  static constexpr uint32_t kGen[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  uint32_t chk = 1;
  for (uint8_t v : values) {
    const uint32_t top = chk >> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i) {
      if ((top >> i) & 1) chk ^= kGen[i];
    }
  }
  return chk;
}

// Expands the human-readable part for the checksum: the high three bits of each character, a 0
// separator, then the low five bits; "age" becomes seven values.
std::vector<uint8_t> hrpExpand(std::string_view hrp) {
  std::vector<uint8_t> out;
  for (char c : hrp) out.push_back(static_cast<uint8_t>(static_cast<unsigned char>(c) >> 5));
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<uint8_t>(static_cast<unsigned char>(c) & 31));
  return out;
}

// Regroups bits; `pad` allows an incomplete final group (encoding).
std::optional<std::vector<uint8_t>> convertBits(const std::vector<uint8_t>& in, int from, int to, bool pad) {
  uint32_t acc = 0;
  int bits = 0;
  std::vector<uint8_t> out;
  const uint32_t maxv = (1u << to) - 1;
  for (uint8_t v : in) {
    // acc keeps growing left; only its low bits are ever read through maxv, so bits pushed past 32
    // do not matter.
    acc = (acc << from) | v;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push_back(static_cast<uint8_t>((acc >> bits) & maxv));
    }
  }
  // Decoding refuses a leftover that forms a whole input group or any non-zero padding bits.
  // Example: 32 bytes are 256 bits, encoded as 52 groups of five (260 bits, 4 zero bits of
  // padding); decoding those 52 groups yields 32 bytes with 4 zero bits left over, which is
  // accepted.
  if (pad) {
    if (bits > 0) out.push_back(static_cast<uint8_t>((acc << (to - bits)) & maxv));
  } else if (bits >= from || ((acc << (to - bits)) & maxv) != 0) {
    return std::nullopt;
  }
  return out;
}

// Decodes the armored form: base64 lines of at most 64 columns between
// the markers, surrounding white space allowed.
std::optional<std::string> dearmor(std::string_view text) {
  size_t begin = text.find(kArmorBegin);
  size_t end = text.find(kArmorEnd);
  // Only the first occurrence of each marker counts; text outside the markers is ignored.
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return std::nullopt;
  std::string b64;
  for (char c : text.substr(begin + kArmorBegin.size(), end - begin - kArmorBegin.size())) {
    if (!std::isspace(static_cast<unsigned char>(c))) b64.push_back(c);
  }
  // Padded base64 is required here, unlike the unpadded stanza bodies.
  return crypto::Base64Decode(b64);
}

// Takes one line (without its line feed) off the front of `rest`.
std::optional<std::string_view> nextLine(std::string_view& rest) {
  // A final line without '\n' is not returned, so parseHeader reports an unexpected end.
  size_t nl = rest.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, nl);
  rest.remove_prefix(nl + 1);
  return line;
}

std::vector<std::string> splitArgs(std::string_view line) {
  std::vector<std::string> out;
  size_t at = 0;
  // Every single space splits, so doubled, leading or trailing spaces produce empty words; ""
  // gives one empty word, which parseHeader refuses as an empty type.
  while (at <= line.size()) {
    size_t sp = line.find(' ', at);
    if (sp == std::string_view::npos) sp = line.size();
    out.emplace_back(line.substr(at, sp - at));
    at = sp + 1;
  }
  return out;
}

std::pair<Header, Error> parseHeader(std::string_view file) {
  Header h;
  if (file.substr(0, kIntro.size()) != kIntro) return {{}, Error::New("age: not an age file (unknown format version)")};
  std::string_view rest = file.substr(kIntro.size());
  while (true) {
    auto line = nextLine(rest);
    if (!line) return {{}, Error::New("age: malformed header: unexpected end")};
    // The MAC line is "--- " followed by the unpadded base64 of 32 bytes.
    if (line->substr(0, 4) == "--- ") {
      // line->data() lies inside `file` because nextLine only narrows it; headerEnd points just
      // past "---", so the MAC covers the intro, every stanza and "---" but not the space or the
      // MAC text.
      const size_t headerEnd = static_cast<size_t>(line->data() - file.data()) + 3;
      h.macedPart = std::string(file.substr(0, headerEnd));
      auto mac = crypto::Base64DecodeRaw(line->substr(4));
      if (!mac || mac->size() != 32) return {{}, Error::New("age: malformed header: bad MAC encoding")};
      h.mac = *mac;
      // Everything after the MAC line's newline is payload.
      h.payload = rest;
      return {std::move(h), {}};
    }
    if (line->substr(0, 3) != "-> ") return {{}, Error::New("age: malformed header: unexpected line")};
    std::vector<std::string> words = splitArgs(line->substr(3));
    if (words.empty() || words.front().empty()) return {{}, Error::New("age: malformed header: empty stanza type")};
    Stanza s;
    s.type = words.front();
    s.args.assign(words.begin() + 1, words.end());
    std::string body;
    while (true) {
      auto bodyLine = nextLine(rest);
      // Body lines are full 64-column lines until a shorter one; a body whose encoding is an exact
      // multiple of 64 therefore needs an empty line to end it. A longer line is an error.
      if (!bodyLine || bodyLine->size() > 64) return {{}, Error::New("age: malformed header: bad stanza body")};
      body.append(*bodyLine);
      if (bodyLine->size() < 64) break;
    }
    auto decoded = crypto::Base64DecodeRaw(body);
    if (!decoded) return {{}, Error::New("age: malformed header: bad stanza body encoding")};
    s.body = std::move(*decoded);
    h.stanzas.push_back(std::move(s));
  }
}

std::optional<std::string> unwrapX25519(const Stanza& s, const std::string& scalar) {
  // The body is the 16-byte file key sealed with a 16-byte tag; the single argument is the
  // sender's ephemeral share.
  if (s.args.size() != 1 || s.body.size() != 32) return std::nullopt;
  auto share = crypto::Base64DecodeRaw(s.args[0]);
  if (!share || share->size() != 32) return std::nullopt;
  auto shared = crypto::X25519(scalar, *share);
  auto ours = crypto::X25519Public(scalar);
  if (!shared || !ours) return std::nullopt;
  // The HKDF salt is the ephemeral share followed by this identity's public key, tying the
  // wrapping key to both.
  std::string key = crypto::Hkdf(*shared, *share + *ours, "age-encryption.org/v1/X25519", 32);
  crypto::Wipe(*shared);
  // A wrong identity fails authentication here and yields nullopt, so AgeDecrypt moves on to the
  // next scalar.
  auto fileKey = crypto::ChaChaPolyOpen(key, std::string(12, '\0'), s.body);
  crypto::Wipe(key);
  return fileKey;
}

std::pair<std::optional<std::string>, Error> unwrapScrypt(const Stanza& s, const std::string& passphrase) {
  if (s.args.size() != 2 || s.body.size() != 32) return {std::nullopt, Error::New("age: malformed scrypt stanza")};
  auto salt = crypto::Base64DecodeRaw(s.args[0]);
  const std::string& logText = s.args[1];
  // The work factor must be one or two digits without a leading zero: "18" passes, while "018",
  // "0" and "100" are refused before any scrypt work.
  if (!salt || salt->size() != 16 || logText.empty() || logText.size() > 2 || logText[0] == '0' ||
      !std::all_of(logText.begin(), logText.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {std::nullopt, Error::New("age: malformed scrypt stanza")};
  }
  const int logN = std::atoi(logText.c_str());
  if (logN > kMaxScryptLogN) return {std::nullopt, Error::New("age: scrypt work factor too large")};
  // The salt fed to scrypt is the fixed label followed by the stanza's 16-byte salt.
  auto key = crypto::Scrypt(passphrase, "age-encryption.org/v1/scrypt" + *salt, logN, 32);
  if (!key) return {std::nullopt, Error::New("age: scrypt failed")};
  // A wrong passphrase is not an error: fileKey is nullopt and the caller tries the next one; only
  // a malformed stanza or a failed scrypt returns an error.
  auto fileKey = crypto::ChaChaPolyOpen(*key, std::string(12, '\0'), s.body);
  crypto::Wipe(*key);
  return {fileKey, {}};
}

std::pair<std::string, Error> openPayload(std::string_view payload, const std::string& fileKey) {
  // The first 16 bytes are a nonce that, as HKDF salt, derives the payload key from the file key.
  if (payload.size() < 16) return {"", Error::New("age: payload too short")};
  std::string key = crypto::Hkdf(fileKey, payload.substr(0, 16), "payload", 32);
  payload.remove_prefix(16);
  std::string out;
  uint64_t counter = 0;
  while (true) {
    // Each sealed chunk is at most 65,552 bytes, and a take that reaches the end is the last, so a
    // final chunk may be full. Example: 65,572 bytes after the nonce give a 65,552-byte chunk with
    // counter 0 and flag 0, then a 20-byte chunk (4 plaintext bytes) with counter 1 and flag 1.
    const size_t take = std::min(payload.size(), kChunk + 16);
    const bool last = take == payload.size();
    std::string nonce(12, '\0');
    // The counter goes big-endian into bytes 3 to 10 (bytes 0–2 stay zero) and byte 11 is 1 only
    // for the last chunk, so a reordered or cut payload makes a chunk fail to open.
    for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<char>((counter >> (8 * i)) & 0xff);
    nonce[11] = last ? 1 : 0;
    auto chunk = crypto::ChaChaPolyOpen(key, nonce, payload.substr(0, take));
    // An empty final chunk is accepted only when it is the only chunk, that is, for an empty
    // plaintext.
    if (!chunk || (last && chunk->empty() && counter > 0)) {
      crypto::Wipe(key);
      // Plaintext of earlier chunks is wiped, so a failed payload returns nothing.
      crypto::Wipe(out);
      return {"", Error::New("age: payload authentication failed")};
    }
    out += *chunk;
    crypto::Wipe(*chunk);
    payload.remove_prefix(take);
    if (last) break;
    ++counter;
  }
  crypto::Wipe(key);
  return {out, {}};
}

}  // namespace

std::pair<std::string, std::string> Bech32Decode(std::string_view text) {
  std::string lower;
  bool hasUpper = false, hasLower = false;
  for (char c : text) {
    hasUpper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    hasLower |= std::islower(static_cast<unsigned char>(c)) != 0;
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // The hrp may itself contain '1'; the last one is the separator.
  size_t sep = lower.rfind('1');
  // A valid string needs a non-empty hrp and at least six characters after the separator for the
  // checksum; mixed case is refused.
  if ((hasUpper && hasLower) || sep == std::string::npos || sep == 0 || sep + 7 > lower.size()) return {};
  std::string hrp = lower.substr(0, sep);
  std::vector<uint8_t> values;
  for (char c : lower.substr(sep + 1)) {
    size_t v = kCharset.find(c);
    if (v == std::string_view::npos) return {};
    values.push_back(static_cast<uint8_t>(v));
  }
  std::vector<uint8_t> all = hrpExpand(hrp);
  all.insert(all.end(), values.begin(), values.end());
  if (polymod(all) != 1) return {};
  // The six checksum values are dropped before regrouping the data into bytes.
  values.resize(values.size() - 6);
  auto bytes = convertBits(values, 5, 8, false);
  if (!bytes) return {};
  return {hrp, std::string(bytes->begin(), bytes->end())};
}

std::string Bech32Encode(std::string_view hrp, std::string_view data) {
  std::vector<uint8_t> in(data.begin(), data.end());
  // Padded conversion cannot fail, so the optional is dereferenced without a check.
  std::vector<uint8_t> values = *convertBits(in, 8, 5, true);
  std::vector<uint8_t> all = hrpExpand(hrp);
  all.insert(all.end(), values.begin(), values.end());
  all.insert(all.end(), 6, 0);
  // XOR with 1 makes polymod of the finished string equal 1, which Bech32Decode checks; the six
  // values come out five bits each, most significant first.
  const uint32_t mod = polymod(all) ^ 1;
  for (int i = 0; i < 6; ++i) values.push_back(static_cast<uint8_t>((mod >> (5 * (5 - i))) & 31));
  std::string out(hrp);
  out.push_back('1');
  for (uint8_t v : values) out.push_back(kCharset[v]);
  return out;
}

std::pair<std::vector<std::string>, Error> ParseAgeIdentities(std::string_view text) {
  std::vector<std::string> out;
  int lineNo = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without '\n' is still read.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    // Bech32Decode lowercases, so the usual upper-case "AGE-SECRET-KEY-1…" gives the hrp
    // "age-secret-key-".
    auto [hrp, data] = Bech32Decode(line);
    if (hrp != "age-secret-key-" || data.size() != 32) {
      return {{}, Error::New("failed to parse age identity at line " + std::to_string(lineNo) +
                             ": not an X25519 identity")};
    }
    out.push_back(std::move(data));
  }
  return {out, {}};
}

std::string AgeRecipient(std::string_view scalar) {
  auto pub = crypto::X25519Public(scalar);
  // An invalid scalar yields an empty string.
  return pub ? Bech32Encode("age", *pub) : std::string();
}

std::pair<std::string, Error> AgeDecrypt(std::string_view file, const AgeIdentities& ids) {
  std::string binary;
  // Armor is recognised by its begin marker anywhere in the input; otherwise the input is read as
  // binary.
  if (file.find(kArmorBegin) != std::string_view::npos) {
    auto decoded = dearmor(file);
    if (!decoded) return {"", Error::New("age: malformed armor")};
    binary = std::move(*decoded);
    // file now views `binary`, which stays alive until header.payload has been opened below.
    file = binary;
  }
  auto [header, err] = parseHeader(file);
  if (err) return {"", err};
  const bool hasScrypt = std::any_of(header.stanzas.begin(), header.stanzas.end(),
                                     [](const Stanza& s) { return s.type == "scrypt"; });
  // This is checked before any key work, so a file mixing scrypt with other stanzas fails even
  // when an identity would match.
  if (hasScrypt && header.stanzas.size() != 1) {
    return {"", Error::New("age: an scrypt recipient must be the only one in a file")};
  }
  std::optional<std::string> fileKey;
  for (const Stanza& s : header.stanzas) {
    if (s.type == "X25519") {
      // Stanzas are tried in header order and identities in the order given; the first successful
      // unwrap wins.
      for (const auto& scalar : ids.x25519) {
        if ((fileKey = unwrapX25519(s, scalar))) break;
      }
    } else if (s.type == "scrypt") {
      for (const auto& pass : ids.passphrases) {
        auto [key, scryptErr] = unwrapScrypt(s, pass);
        // A malformed scrypt stanza or a failed scrypt ends decryption at once, without trying
        // later passphrases.
        if (scryptErr) return {"", scryptErr};
        if ((fileKey = std::move(key))) break;
      }
    }
    if (fileKey) break;
  }
  // An unwrapped key that is not 16 bytes counts as no match.
  if (!fileKey || fileKey->size() != 16) return {"", Error::New("no identity matched any of the recipients")};
  // The MAC key is HKDF-SHA-256 of the file key with an empty salt and info "header"; the
  // comparison runs in constant time.
  std::string hmacKey = crypto::Hkdf(*fileKey, "", "header", 32);
  const bool macOk = crypto::SecureEqual(crypto::HmacSha256(hmacKey, header.macedPart), header.mac);
  crypto::Wipe(hmacKey);
  if (!macOk) {
    crypto::Wipe(*fileKey);
    return {"", Error::New("age: bad header MAC")};
  }
  // The payload is opened only after the MAC check, so a header that fails its MAC never reaches
  // payload decryption.
  auto result = openPayload(header.payload, *fileKey);
  crypto::Wipe(*fileKey);
  return result;
}

}  // namespace cw::sops
