// Fuzz target: no expression text may crash, hang or overflow the evaluator, with the full Terraform table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "eval_testfuncs.h"
#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"

namespace {

namespace fs = std::filesystem;
using cw::hcl::Function;
using cw::hcl::FunctionArgs;
using cw::hcl::FunctionResult;

// Binary mode writes the bytes unchanged, including the invalid UTF-8 in bin.dat. Open or write
// failures are not reported.
void writeFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A small tree for the file functions to find: text, bytes that are not
// UTF-8, templates (one calling templatefile again), nested directories,
// a link loop back to the top and a dangling link.
fs::path makeTree() {
  // The random suffix gives each process its own tree, so parallel fuzz runs do not share or
  // delete each other's files.
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("cw-fuzz-eval-" + std::to_string(random()));
  fs::create_directories(root / "sub" / "deep");
  writeFile(root / "hello.txt", "Hello World");
  writeFile(root / "bin.dat", "\xff\xfe");
  writeFile(root / "empty", "");
  writeFile(root / "sub" / "a.txt", "a");
  writeFile(root / "sub" / "b.md", "# b\n");
  writeFile(root / "sub" / "deep" / "c.json", "{\"c\": [1, 2]}");
  writeFile(root / "t.tmpl", "Hello ${name}!\n%{ for x in items ~}\n- ${x}\n%{ endfor ~}\n");
  writeFile(root / "one.tmpl", "${value}");
  writeFile(root / "funcs.tmpl", "${upper(name)} ${file(\"hello.txt\")} ${jsonencode(fileset(\".\", \"**\"))}");
  writeFile(root / "again.tmpl", "${templatefile(\"again.tmpl\", {})}");
  writeFile(root / "bad.tmpl", "x ${");
  // The error_code overloads turn a failed link creation into a tree without that link instead of
  // an exception.
  std::error_code ec;
  // The link target "." is resolved relative to sub, so sub/loop leads back into sub, and a walk
  // that follows links can descend through it again and again.
  fs::create_directory_symlink(".", root / "sub" / "loop", ec);
  // "missing" is never created, so this link points at nothing.
  fs::create_symlink("missing", root / "dangling", ec);
  return root;
}

// Whether a path argument stays inside the tree: relative, no "~", no "..".
bool confined(std::string_view path) {
  // An empty path passes through to the wrapped function, which reports its own error.
  if (path.empty()) return true;
  // This rejects absolute paths, paths starting with "~", and any path containing "..", even
  // inside a name. For example, "sub/a.txt" passes, while "/etc", "../x" and "a..b" are refused.
  return path[0] != '/' && path[0] != '~' && path.find("..") == std::string_view::npos;
}

// `f` refusing, before it runs, path arguments (those named in the first
// `pathArgs` parameters) that could reach outside the tree.
Function confinedFunction(const Function& f, size_t pathArgs) {
  // Copying the parameters and the variadic parameter gives the wrapper the same signature, so
  // argument conversion and arity errors stay as they were.
  cw::hcl::FunctionSpec spec;
  spec.params = f.params();
  if (f.var_param() != nullptr) spec.var_param = *f.var_param();
  // Return types are delegated to f, so type checking sees no difference from the unwrapped
  // function.
  spec.type_rule = [f](const FunctionArgs& args) { return f.ReturnTypeFor(args.values, args.thunks); };
  spec.impl = [f, pathArgs](const FunctionArgs& args) -> FunctionResult {
    // Only the first pathArgs arguments are checked, and a call with fewer arguments is checked
    // only as far as it goes. Unknown, null or non-string arguments pass through to f unchanged.
    for (size_t i = 0; i < pathArgs && i < args.size(); ++i) {
      if (args[i].type().IsString() && args[i].IsKnown() && !args[i].IsNull() && !confined(args[i].AsString())) {
        // The error names the index of the offending argument, as f's own argument errors would.
        return FunctionResult::Fail(cw::hcl::FunctionError::Arg(static_cast<int>(i), "outside the fuzz tree"));
      }
    }
    return f.Call(args.values, args.thunks);
  };
  return Function(std::move(spec));
}

// Built on the first call into a heap object that lasts for the whole process.
const cw::hcl::EvalContext& context() {
  static const cw::hcl::EvalContext* ctx = [] {
    auto* c = new cw::hcl::EvalContext();
    std::string error;
    // The variables cover known values of each kind, a null, and unknowns both with and without a
    // type.
    hcltool::AddVariablesFromJson(R"({
      "s": {"value": "hello"}, "n": {"value": 42}, "b": {"value": true}, "nul": {"value": null},
      "us": {"unknown": true, "type": "string"}, "ud": {"unknown": true},
      "ul": {"unknown": true, "type": ["list", "string"]},
      "l": {"value": ["a", "b"], "type": ["list", "string"]},
      "set": {"value": ["a", "b"], "type": ["set", "string"]},
      "m": {"value": {"a": "x"}, "type": ["map", "string"]},
      "o": {"value": {"name": "x", "tags": ["a"], "inner": {"v": 1}, "nothing": null}},
      "objs": {"value": [{"k": "a"}, {"k": "b"}], "type": ["list", ["object", {"k": "string"}]]}
    })",
                                  *c, &error);
    // The tree is static so that the captureless lambda passed to atexit can refer to it.
    static const fs::path tree = makeTree();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(tree, ec);
    });
    // The Terraform table is given the tree's path, so its file functions operate on the files
    // made above.
    hcltool::AddFunctions(*c, hcltool::FunctionTable::Terraform, tree.string());
    cw::hcl::FunctionMap& functions = c->Functions();
    // These functions take their path as the first argument, so only that argument is confined.
    // For example, templatefile("../x", {}) fails before reading anything.
    for (const char* name : {"file", "filebase64", "fileexists", "templatefile", "filemd5", "filesha1", "filesha256",
                             "filesha512", "filebase64sha256", "filebase64sha512"}) {
      functions[name] = confinedFunction(functions[name], 1);
    }
    functions["fileset"] = confinedFunction(functions["fileset"], 2);
    return c;
  }();
  return *ctx;
}

}  // namespace

// The whole input is parsed as a single expression; there is no selector byte here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  cw::hcl::syntax::ParsedExpr parsed = cw::hcl::syntax::ParseExpression(src, "fuzz.hcl");
  // Input that yields no expression tree has nothing to evaluate.
  if (parsed.expr == nullptr) return 0;
  // The result is ignored; only a crash, hang or overflow during evaluation counts.
  cw::hcl::EvalResult r = cw::hcl::Evaluate(*parsed.expr, &context());
  (void)r;
  return 0;
}
