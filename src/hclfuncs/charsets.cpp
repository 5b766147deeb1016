// Character sets by IANA name or alias, converted with the C library's iconv.
#include "hclfuncs/charsets.h"

#include "support/text.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <vector>

#include "hclfuncs/function_helpers.h"

namespace cw::hclfuncs {

namespace {

// One supported character set: the name reported back to callers, the name handed to iconv_open,
// and the further names that also select it. An empty converter marks UTF-8 and UTF-16, which
// EncodeCharset and DecodeCharset handle themselves.
struct Entry {
  std::string_view canonical;
  std::string_view converter;
  std::vector<std::string_view> aliases;
};

// The character sets the reference can encode and decode, with the IANA
// aliases it accepts. UTF-16 is big-endian with a byte-order mark.
const std::vector<Entry>& table() {
  // Built once, on first call, as a function-local static. The string_views in every Charset
  // returned from it point at literals and stay valid for the life of the program.
  static const std::vector<Entry> entries = {
      {"UTF-8", "", {"csUTF8"}},
      {"UTF-16", "", {"csUTF16"}},
      {"UTF-16BE", "UTF-16BE", {"csUTF16BE"}},
      {"UTF-16LE", "UTF-16LE", {"csUTF16LE"}},
      {"US-ASCII", "ASCII",
       {"iso-ir-6", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ISO_646.irv:1991", "ISO646-US", "us", "IBM367", "cp367",
        "csASCII"}},
      {"ISO_8859-1:1987", "ISO-8859-1",
       {"iso-ir-100", "ISO_8859-1", "ISO-8859-1", "latin1", "l1", "IBM819", "CP819", "csISOLatin1"}},
      {"ISO_8859-2:1987", "ISO-8859-2", {"iso-ir-101", "ISO_8859-2", "ISO-8859-2", "latin2", "l2", "csISOLatin2"}},
      {"ISO_8859-3:1988", "ISO-8859-3", {"iso-ir-109", "ISO_8859-3", "ISO-8859-3", "latin3", "l3", "csISOLatin3"}},
      {"ISO_8859-4:1988", "ISO-8859-4", {"iso-ir-110", "ISO_8859-4", "ISO-8859-4", "latin4", "l4", "csISOLatin4"}},
      {"ISO_8859-5:1988", "ISO-8859-5", {"iso-ir-144", "ISO_8859-5", "ISO-8859-5", "cyrillic", "csISOLatinCyrillic"}},
      {"ISO_8859-6:1987", "ISO-8859-6",
       {"iso-ir-127", "ISO_8859-6", "ISO-8859-6", "ECMA-114", "ASMO-708", "arabic", "csISOLatinArabic"}},
      {"ISO_8859-7:1987", "ISO-8859-7",
       {"iso-ir-126", "ISO_8859-7", "ISO-8859-7", "ELOT_928", "ECMA-118", "greek", "greek8", "csISOLatinGreek"}},
      {"ISO_8859-8:1988", "ISO-8859-8", {"iso-ir-138", "ISO_8859-8", "ISO-8859-8", "hebrew", "csISOLatinHebrew"}},
      {"ISO_8859-9:1989", "ISO-8859-9", {"iso-ir-148", "ISO_8859-9", "ISO-8859-9", "latin5", "l5", "csISOLatin5"}},
      {"ISO-8859-10", "ISO-8859-10", {"iso-ir-157", "l6", "ISO_8859-10:1992", "csISOLatin6", "latin6"}},
      {"ISO-8859-13", "ISO-8859-13", {"csISO885913"}},
      {"ISO-8859-14", "ISO-8859-14",
       {"iso-ir-199", "ISO_8859-14:1998", "ISO_8859-14", "latin8", "iso-celtic", "l8", "csISO885914"}},
      {"ISO-8859-15", "ISO-8859-15", {"ISO_8859-15", "Latin-9", "csISO885915"}},
      {"ISO-8859-16", "ISO-8859-16", {"iso-ir-226", "ISO_8859-16:2001", "ISO_8859-16", "latin10", "l10", "csISO885916"}},
      {"KOI8-R", "KOI8-R", {"csKOI8R"}},
      {"KOI8-U", "KOI8-U", {"csKOI8U"}},
      {"macintosh", "MACINTOSH", {"mac", "csMacintosh"}},
      {"IBM037", "IBM037", {"cp037", "ebcdic-cp-us", "ebcdic-cp-ca", "ebcdic-cp-wt", "ebcdic-cp-nl", "csIBM037"}},
      {"IBM437", "IBM437", {"cp437", "437", "csPC8CodePage437"}},
      {"IBM850", "IBM850", {"cp850", "850", "csPC850Multilingual"}},
      {"IBM852", "IBM852", {"cp852", "852", "csPCp852"}},
      {"IBM855", "IBM855", {"cp855", "855", "csIBM855"}},
      {"IBM860", "IBM860", {"cp860", "860", "csIBM860"}},
      {"IBM862", "IBM862", {"cp862", "862", "csPC862LatinHebrew"}},
      {"IBM863", "IBM863", {"cp863", "863", "csIBM863"}},
      {"IBM865", "IBM865", {"cp865", "865", "csIBM865"}},
      {"IBM866", "IBM866", {"cp866", "866", "csIBM866"}},
      {"IBM00858", "IBM858", {"CCSID00858", "CP00858", "PC-Multilingual-850+euro", "csIBM00858"}},
      {"IBM01140", "IBM1140", {"CCSID01140", "CP01140", "ebcdic-us-37+euro", "csIBM01140"}},
      {"windows-874", "CP874", {"cswindows874"}},
      {"windows-1250", "CP1250", {"cswindows1250"}},
      {"windows-1251", "CP1251", {"cswindows1251"}},
      {"windows-1252", "CP1252", {"cswindows1252"}},
      {"windows-1253", "CP1253", {"cswindows1253"}},
      {"windows-1254", "CP1254", {"cswindows1254"}},
      {"windows-1255", "CP1255", {"cswindows1255"}},
      {"windows-1256", "CP1256", {"cswindows1256"}},
      {"windows-1257", "CP1257", {"cswindows1257"}},
      {"windows-1258", "CP1258", {"cswindows1258"}},
      // The reference's Shift_JIS and EUC-KR are the Windows supersets.
      {"Shift_JIS", "CP932", {"MS_Kanji", "csShiftJIS"}},
      {"EUC-JP", "EUC-JP", {"Extended_UNIX_Code_Packed_Format_for_Japanese", "csEUCPkdFmtJapanese"}},
      {"ISO-2022-JP", "ISO-2022-JP", {"csISO2022JP"}},
      {"EUC-KR", "CP949", {"csEUCKR"}},
      {"GBK", "GBK", {"CP936", "MS936", "windows-936", "csGBK"}},
      {"GB18030", "GB18030", {"csGB18030"}},
      {"Big5", "BIG5", {"csBig5"}},
  };
  return entries;
}


// Converts all of `in`; nullopt on any invalid or unrepresentable sequence.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
  // Opens a descriptor that converts from `from` to `to`; an unknown pair gives the (iconv_t)-1
  // sentinel and so nullopt.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // Output goes through a fixed 4096-byte buffer that is drained into `out` after every call, so
  // input of any length converts without sizing the result first.
  std::array<char, 4096> buf{};
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  bool ok = true;
  // The final call with no input flushes the shift state of stateful encodings.
  for (bool flushing = false;;) {
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    // iconv advances src/srcLeft and dst/dstLeft as it works, so the bytes written in this round
    // are buf.size() minus what is left of dstLeft.
    size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Appended before the error check so that output produced before an E2BIG stop is kept.
    out.append(buf.data(), buf.size() - dstLeft);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means the buffer filled. The loop repeats with a fresh buffer from the same
      // input position, or in flush mode. Any other error, such as an invalid or incomplete
      // sequence, fails the whole conversion.
      if (errno == E2BIG) continue;
      ok = false;
      break;
    }
    if (flushing) break;
    // Empty input goes straight to flushing after one call that converts nothing.
    if (srcLeft == 0) flushing = true;
  }
  // The descriptor is closed on both the success and the failure path.
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

// Linear, ASCII case-insensitive scan of canonical names and aliases, and the first entry that
// matches wins. For example "LATIN1" matches the ISO_8859-1:1987 entry and returns converter
// ISO-8859-1.
std::optional<Charset> LookupCharset(std::string_view name) {
  for (const Entry& e : table()) {
    bool match = EqualFoldASCII(name, e.canonical);
    for (std::string_view alias : e.aliases) match = match || EqualFoldASCII(name, alias);
    if (match) return Charset{e.canonical, e.converter};
  }
  return std::nullopt;
}

std::optional<std::string> EncodeCharset(const Charset& charset, std::string_view utf8) {
  // UTF-8 input is returned as it is, with no conversion.
  if (charset.canonical == "UTF-8") return std::string(utf8);
  if (charset.canonical == "UTF-16") {
    auto body = convert("UTF-16BE", "UTF-8", utf8);
    if (!body) return std::nullopt;
    // Prepends the big-endian byte-order mark, so "A" encodes as FE FF 00 41.
    return std::string("\xfe\xff", 2) + *body;
  }
  // The converter name is copied into a std::string because a string_view has no guaranteed
  // terminating NUL for c_str.
  return convert(std::string(charset.converter).c_str(), "UTF-8", utf8);
}

std::optional<std::string> DecodeCharset(const Charset& charset, std::string_view bytes) {
  std::optional<std::string> out;
  if (charset.canonical == "UTF-8") {
    // UTF-8 bytes are only validated; invalid input leaves `out` empty and so gives nullopt.
    if (IsValidUtf8(bytes)) out = std::string(bytes);
  } else if (charset.canonical == "UTF-16") {
    // A byte-order mark decides the byte order; without one it is big-endian.
    const char* from = "UTF-16BE";
    // FF FE selects little-endian and is stripped. FE FF is stripped and stays big-endian.
    // Anything else, including input shorter than two bytes, is read as big-endian with nothing
    // removed.
    if (bytes.size() >= 2 && bytes.substr(0, 2) == std::string_view("\xff\xfe", 2)) {
      from = "UTF-16LE";
      bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == std::string_view("\xfe\xff", 2)) {
      bytes.remove_prefix(2);
    }
    out = convert("UTF-8", from, bytes);
  } else {
    // Every other charset converts from its converter name straight to UTF-8.
    out = convert("UTF-8", std::string(charset.converter).c_str(), bytes);
  }
  // This is the UTF-8 form of U+FFFD. The check runs after every branch, so valid UTF-8 input that
  // already contains the replacement character is refused too.
  if (out && out->find("\xef\xbf\xbd") != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace cw::hclfuncs
