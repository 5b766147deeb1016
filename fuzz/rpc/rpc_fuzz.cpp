// Fuzz target: arbitrary bytes through the frame scanner, Split and DecodeMessage, and each
// decoded body through the lenient decoders of the received records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "server/lsp/messages.h"
#include "server/rpc/framing.h"
#include "server/rpc/scanner.h"

namespace {

template <class Record>
void decodeOne(std::string_view body) {
  Record r;
  (void)cw::lsp::Decode(body, r);
}

void decodeAll(std::string_view body) {
  decodeOne<cw::lsp::InitializeRequest>(body);
  decodeOne<cw::lsp::DidOpenTextDocumentNotification>(body);
  decodeOne<cw::lsp::DidChangeTextDocumentNotification>(body);
  decodeOne<cw::lsp::HoverRequest>(body);
  decodeOne<cw::lsp::CompletionRequest>(body);
  decodeOne<cw::lsp::FormatRequest>(body);
  decodeOne<cw::lsp::ReferencesRequest>(body);
  decodeOne<cw::lsp::RenameRequest>(body);
  // What the server logs of a change list must always encode.
  cw::lsp::DidChangeTextDocumentNotification change;
  (void)cw::lsp::Decode(body, change);
  (void)cw::rpc::EncodeMessage(nlohmann::ordered_json(change.params.contentChanges));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // Split and DecodeMessage directly on the whole input.
  cw::rpc::SplitResult split = cw::rpc::Split(input, true);
  if (split.advance > input.size()) __builtin_trap();
  if (split.token) {
    if (split.token->size() != split.advance) __builtin_trap();
    (void)cw::rpc::DecodeMessage(*split.token);
  }
  (void)cw::rpc::DecodeMessage(input);

  // The scanner, fed in small uneven reads so that frames straddle read boundaries.
  size_t offset = 0;
  size_t step = 1;
  cw::rpc::Scanner scanner(
      [&](char* buf, size_t cap) -> std::ptrdiff_t {
        size_t n = std::min({cap, input.size() - offset, step});
        step = step % 97 + 13;
        std::memcpy(buf, input.data() + offset, n);
        offset += n;
        return static_cast<std::ptrdiff_t>(n);
      },
      // A small limit reaches the path that reads past an oversized frame with short inputs.
      size % 2 ? 512 : cw::rpc::kMaxContentLength);
  size_t consumed = 0;
  while (scanner.Scan()) {
    if (scanner.Skipped()) {
      if (!scanner.Token().empty() || *scanner.Skipped() <= 512) __builtin_trap();
      continue;
    }
    std::string_view token = scanner.Token();
    consumed += token.size();
    if (consumed > input.size()) __builtin_trap();
    cw::rpc::DecodedMessage m = cw::rpc::DecodeMessage(token);
    if (!m.error && m.content.size() > token.size() + token.size() * 2) __builtin_trap();
    if (!m.error) decodeAll(m.content);
  }
  return 0;
}
