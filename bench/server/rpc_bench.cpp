// Framing throughput: every keystroke reaches the server as one didChange frame
// carrying the whole document, so cutting frames and reading their method must
// cost little next to parsing the document.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "server/rpc/framing.h"
#include "server/rpc/scanner.h"

namespace {

// A didChange notification whose document text is about `textBytes` long.
std::string didChangeFrame(size_t textBytes) {
  std::string text;
  while (text.size() < textBytes) text += "locals {\n  region = \"eu-west-1\"\n}\n";
  nlohmann::ordered_json msg = {
      {"jsonrpc", "2.0"},
      {"method", "textDocument/didChange"},
      {"params",
       {{"textDocument", {{"uri", "file:///work/unit/copperwick.hcl"}, {"version", 7}}},
        {"contentChanges", nlohmann::ordered_json::array({{{"text", text}}})}}}};
  return cw::rpc::EncodeMessage(msg);
}

// Frames of one size back to back, cut by the scanner and decoded.
void BM_ScanAndDecode(benchmark::State& state) {
  const std::string frame = didChangeFrame(static_cast<size_t>(state.range(0)));
  std::string stream;
  for (int i = 0; i < 64; ++i) stream += frame;
  for (auto _ : state) {
    size_t at = 0;
    cw::rpc::Scanner scanner([&](char* buf, size_t cap) -> std::ptrdiff_t {
      size_t n = std::min(cap, stream.size() - at);
      std::memcpy(buf, stream.data() + at, n);
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    });
    size_t frames = 0;
    while (scanner.Scan()) {
      cw::rpc::DecodedMessage m = cw::rpc::DecodeMessage(scanner.Token());
      frames += m.method.size() > 0;
    }
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
// From a keystroke in a small unit to a document of a few MiB.
BENCHMARK(BM_ScanAndDecode)->Arg(256)->Arg(8 << 10)->Arg(48 << 10)->Arg(1 << 20);

// The answer side: a response wrapped in its header.
void BM_Encode(benchmark::State& state) {
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  for (int i = 0; i < state.range(0); ++i) {
    result.push_back({{"range", {{"start", {{"line", i}, {"character", 2}}}, {"end", {{"line", i}, {"character", 8}}}}},
                      {"newText", "region"}});
  }
  nlohmann::ordered_json msg = {{"jsonrpc", "2.0"}, {"id", 3}, {"result", result}};
  for (auto _ : state) benchmark::DoNotOptimize(cw::rpc::EncodeMessage(msg));
}
BENCHMARK(BM_Encode)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace
