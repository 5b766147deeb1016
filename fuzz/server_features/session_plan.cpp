// Decoding fuzz inputs into sessions and resolving their requests against a text.
#include "session_plan.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "document_lines.h"
#include "server/cw/state.h"

namespace cw::fuzz {

namespace {

struct NameChoice {
  const char* fileName;  // nullptr for a URI that names no file
  server::FileType kind;
};

// The server's file kinds, an unknown name whose URI needs percent-encoding and differs from
// a unit file only in case, and an unsaved buffer.
constexpr NameChoice kNames[] = {
    {"/w/live/copperwick.hcl", server::FileType::Unit},
    {"/w/live/copperwick.stack.hcl", server::FileType::Stack},
    {"/w/live/copperwick.values.hcl", server::FileType::Values},
    {"/w/modules/vpc/main.hcl", server::FileType::Unknown},
    {"/w/my stacks/\xC3\xA9t\xC3\xA9 %/Copperwick.hcl", server::FileType::Unknown},
    {nullptr, server::FileType::Unknown},
};

DocumentName chooseName(uint8_t control) {
  const NameChoice& c = kNames[(control & 0x7F) % std::size(kNames)];
  if (c.fileName == nullptr) return DocumentName{"untitled:Untitled-1", false, c.kind};
  std::string uri = server::URIFromFileName(c.fileName);
  // Editors may spell the empty host as "localhost"; it names the same file.
  if ((control & 0x80) != 0) uri.insert(uri.find("///") + 2, "localhost");
  return DocumentName{uri, true, c.kind};
}

// Controls for an input without a NUL: spread the text's bytes over them, so that every seed
// file asks for a different session.
std::string derivedControls(std::string_view text) {
  std::string controls(kControlBytes, '\0');
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < text.size(); ++i) {
    h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
    controls[i % kControlBytes] = static_cast<char>(controls[i % kControlBytes] ^ (h >> 24));
  }
  return controls;
}

bool isNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

SessionPlan DecodeSession(std::string_view input) {
  SessionPlan plan;
  std::string controls;
  if (input.size() > kControlBytes && input[input.size() - kControlBytes - 1] == '\0') {
    plan.text = std::string(input.substr(0, input.size() - kControlBytes - 1));
    controls = std::string(input.substr(input.size() - kControlBytes));
  } else {
    plan.text = std::string(input);
    controls = derivedControls(input);
  }
  const auto at = [&](size_t i) { return static_cast<uint8_t>(controls[i]); };

  plan.text = ValidUtf8(plan.text);
  plan.encoding = (at(1) & 0x20) != 0 ? lsp::PositionEncoding::Utf8 : lsp::PositionEncoding::Utf16;
  plan.name = chooseName(at(0));
  plan.opened = (at(1) & 3) != 0;
  plan.throughOpen = (at(1) & 4) != 0;
  plan.second = static_cast<SecondText>((at(1) >> 3) & 3);
  plan.editStart = at(2);
  plan.editShape = at(3);
  for (size_t r = 0; r < kRequestCount; ++r) {
    const size_t b = 4 + 5 * r;
    plan.requests[r] =
        RequestSpot{at(b), static_cast<uint16_t>(at(b + 1) << 8 | at(b + 2)), at(b + 3), at(b + 4)};
  }
  return plan;
}

lsp::Position ResolvePosition(const RequestSpot& spot, std::string_view text,
                              lsp::PositionEncoding encoding) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  const DocumentLines lines(text, encoding);
  const lsp::Position at = lines.PositionOf(spot.value % (text.size() + 1));
  switch (spot.mode % 8) {
    case 4:  // at or past the end of the line
      return {at.line, lines.LineLength(at.line) + spot.delta};
    case 5:  // on the last line or below it
      return {lines.LastLine() + spot.delta, spot.value};
    case 6:  // the largest values the protocol allows
      return {(spot.mode & 0x40) != 0 ? at.line : kMax - spot.delta, kMax - spot.value};
    case 7:  // small raw numbers, wherever they land
      return {spot.delta, spot.value};
    case 3: {  // on or near the next reference to a local, where the symbol features answer
      const size_t local = text.find("local.", spot.value % (text.size() + 1));
      if (local == std::string_view::npos) return at;
      return lines.PositionOf(local + spot.delta % 12);
    }
    default:
      return at;
  }
}

std::string ResolveNewName(const RequestSpot& spot, std::string_view text) {
  static const char* const kValid[] = {"renamed", "_x", "a-b", "local", "x9"};
  static const char* const kInvalid[] = {"", "9x", "a.b", "\xC3\xA9t\xC3\xA9", "a b", "-x", "x\n"};
  const size_t pick = spot.nameChoice >> 2;
  const size_t point = pick * text.size() / 64;
  switch (spot.nameChoice % 4) {
    case 0: {  // the name-like word at a point of the text, as a user copies one
      size_t start = point;
      while (start > 0 && isNameByte(text[start - 1])) --start;
      size_t end = start;
      while (end < text.size() && isNameByte(text[end])) ++end;
      return std::string(text.substr(start, end - start));
    }
    case 1:
      return kValid[pick % std::size(kValid)];
    case 2:
      return kInvalid[pick % std::size(kInvalid)];
    default:
      return std::string(text.substr(point, spot.delta % 12));
  }
}

std::string EditText(const SessionPlan& plan, std::string_view text) {
  const size_t start = plan.editStart * text.size() / 256;
  const size_t length = std::min<size_t>(plan.editShape % 32, text.size() - start);
  std::string out(text);
  if ((plan.editShape & 0x80) != 0) {
    out.insert(start + length, text.substr(start, length));
  } else {
    out.erase(start, length);
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  // The JSON writer's replacing mode is the same repair the server applies to a message body.
  return nlohmann::json::parse(nlohmann::json(std::string(text))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .get<std::string>();
}

}  // namespace cw::fuzz
