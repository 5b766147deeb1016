// `hcltool bench parse|fmt N FILE...` and `hcltool bench eval N VARS.json FILE...`:
// the oracle's throughput record, timing only the loop over files already in memory.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "eval_testfuncs.h"
#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hcl/write/format.h"

namespace hcltool {

namespace {

constexpr const char* kUsage =
    "usage: hcltool bench parse|fmt N FILE...\n"
    "       hcltool bench eval N VARS.json FILE...\n";

struct Input {
  std::string path;
  std::string text;
};

// Only one to nine digits are accepted, so stol cannot overflow and signs or spaces are refused; n
// > 0 also refuses zero.
bool parseCount(const std::string& s, long& n) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  n = std::stol(s);
  return n > 0;
}

void printRecord(const std::string& op, long iterations, const std::vector<Input>& files, double seconds,
                 long long evaluations) {
  long long bytes = 0;
  for (const Input& f : files) bytes += static_cast<long long>(f.text.size());
  // mbps is bytes × iterations / 1e6 / seconds, so 2,000,000 bytes run 10 times in 4 s gives
  // 5.000. Zero seconds gives 0 rather than dividing by zero.
  double mbps =
      seconds > 0 ? static_cast<double>(bytes) * static_cast<double>(iterations) / 1e6 / seconds : 0;
  char buf[256];
  // Only the fixed keys and numbers are written here; op is one of three short names, so the text
  // fits in 256 bytes.
  std::snprintf(buf, sizeof buf,
                "{\"op\":\"%s\",\"iterations\":%ld,\"files\":%zu,\"bytes\":%lld,\"seconds\":%.6f,"
                "\"mb_per_s\":%.3f",
                op.c_str(), iterations, files.size(), bytes, seconds, mbps);
  std::string out = buf;
  // A negative count marks a run without evaluations, and that field is left out.
  if (evaluations >= 0) out += ",\"evaluations\":" + std::to_string(evaluations);
  out += "}\n";
  std::cout << out;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times N evaluations of every top-level attribute of every file, parsed
// beforehand, in one context holding the variables and the functions.
int benchEval(long iterations, const std::string& varsPath, const std::vector<Input>& files) {
  cw::hcl::EvalContext ctx;
  ctx.Variables();
  std::string varsText, error;
  if (!ReadInput(varsPath, varsText)) {
    std::cerr << "bench: cannot read " << varsPath << "\n";
    return 2;
  }
  if (!AddVariablesFromJson(varsText, ctx, &error)) {
    std::cerr << "bench: bad vars file: " << error << "\n";
    return 2;
  }
  AddFunctions(ctx);

  // Every file is parsed before the clock starts, so only evaluation is timed.
  std::vector<cw::hcl::syntax::File> parsed;
  std::vector<const cw::hcl::syntax::Expr*> exprs;
  parsed.reserve(files.size());
  for (const Input& f : files) {
    parsed.push_back(cw::hcl::syntax::ParseConfig(f.text, f.path));
    for (const cw::hcl::syntax::Attribute* a : parsed.back().body->attributes->items) exprs.push_back(a->expr);
  }
  // Summing the diagnostic counts and comparing the sum with an impossible value keeps every
  // evaluation's result in use. The exit status is 1 only if the sum equals SIZE_MAX.
  size_t sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i) {
    for (const cw::hcl::syntax::Expr* e : exprs) sink += cw::hcl::Evaluate(*e, &ctx).diags.size();
  }
  double seconds = secondsSince(start);
  // The evaluation count is the number of top-level expressions times the iterations: for example,
  // 12 attributes run 100 times gives 1200.
  printRecord("eval", iterations, files, seconds, static_cast<long long>(exprs.size()) * iterations);
  return sink == static_cast<size_t>(-1) ? 1 : 0;
}

int run(const std::vector<std::string>& args) {
  long iterations = 0;
  // parse and fmt need an op, N and at least one file. eval also needs the vars file, which makes
  // at least four arguments.
  if (args.size() < 3 || !parseCount(args[1], iterations) ||
      (args[0] != "parse" && args[0] != "fmt" && args[0] != "eval") || (args[0] == "eval" && args.size() < 4)) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& op = args[0];
  // For eval, args[2] is the vars file, so the file arguments start one slot later.
  size_t first = op == "eval" ? 3 : 2;
  std::vector<Input> files;
  for (size_t i = first; i < args.size(); ++i) {
    // Every file is read into memory before timing, and any read failure stops the run with status
    // 2.
    Input in{args[i], {}};
    if (!ReadInput(args[i], in.text)) {
      std::cerr << "bench: cannot read " << args[i] << "\n";
      return 2;
    }
    files.push_back(std::move(in));
  }
  if (op == "eval") return benchEval(iterations, args[2], files);

  size_t sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i) {
    for (const Input& f : files) {
      if (op == "parse") {
        sink += cw::hcl::syntax::ParseConfig(f.text, f.path).diags.size();
      } else {
        sink += cw::hcl::write::Format(f.text).size();
      }
    }
  }
  printRecord(op, iterations, files, secondsSince(start), -1);
  return sink == static_cast<size_t>(-1) ? 1 : 0;
}

// Registration happens during static initialisation; the flag itself is never read.
const bool registered = RegisterCommand("bench", run);

}  // namespace

}  // namespace hcltool
