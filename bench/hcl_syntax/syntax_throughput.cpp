// `syntax_throughput parse|lex N FILE...`: the oracle's `bench` measurement for
// our lexer or parser: read all files, then time only N passes over them.
// Prints {"op":S,"iterations":N,"files":N,"bytes":N,"seconds":F,"mb_per_s":F}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "hcl/syntax/lexer.h"
#include "hcl/syntax/parser.h"

int main(int argc, char** argv) {
  // The program needs an operation, a count and at least one file; any usage error exits with 2.
  if (argc < 4) {
    std::fprintf(stderr, "usage: syntax_throughput parse|lex N FILE...\n");
    return 2;
  }
  std::string op = argv[1];
  // strtol gives 0 for non-numeric text, which the check below rejects.
  long iterations = std::strtol(argv[2], nullptr, 10);
  if ((op != "parse" && op != "lex") || iterations <= 0) {
    std::fprintf(stderr, "usage: syntax_throughput parse|lex N FILE...\n");
    return 2;
  }
  std::vector<std::string> missing;
  auto files = cw::bench::LoadFiles(std::vector<std::string>(argv + 3, argv + argc), missing);
  // Any unreadable file stops the run before timing, and only the first one is named.
  if (!missing.empty()) {
    std::fprintf(stderr, "cannot read %s\n", missing.front().c_str());
    return 2;
  }
  long long bytes = 0;
  for (const auto& f : files) bytes += static_cast<long long>(f.text.size());

  auto name = cw::hcl::FileName::Intern("bench.hcl");
  size_t sink = 0;
  // Reading files and summing bytes happen before the clock starts, so only the lex or parse
  // passes are timed.
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; i++) {
    for (const auto& f : files) {
      if (op == "parse") {
        // The parser is given each file's real path, while lexing uses the single interned name.
        cw::hcl::syntax::File file = cw::hcl::syntax::ParseConfig(f.text, f.path);
        // sink collects diagnostic or token counts so the work has a result that is used.
        sink += file.diags.size();
      } else {
        cw::hcl::LexResult r = cw::hcl::LexConfig(f.text, name);
        sink += r.tokens.size();
      }
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rate is in decimal megabytes: 2,000,000 bytes for 10 passes in 4 seconds gives 5.0. It is
  // 0 when no time was measured.
  double mbps = seconds > 0 ? static_cast<double>(bytes) * static_cast<double>(iterations) / 1e6 / seconds : 0;
  std::printf("{\"op\":\"%s\",\"iterations\":%ld,\"files\":%zu,\"bytes\":%lld,\"seconds\":%.6f,\"mb_per_s\":%.3f}\n",
              op.c_str(), iterations, files.size(), bytes, seconds, mbps);
  // Tying the exit code to sink keeps the results in use; the program exits 1 only if sink equals
  // the largest size_t.
  return sink == static_cast<size_t>(-1) ? 1 : 0;
}
