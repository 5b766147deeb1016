// File functions on a real temporary tree: reads, hashes, existence, globs, templates, path arithmetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"
#include "hcl/value/json.h"
#include "hclfuncs/filesystem_glob.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs::testing {
namespace {

namespace fs = std::filesystem;

// Runs the file functions against a real temporary tree built once per suite. That tree holds
// plain files, non-UTF-8 bytes, templates, and symlinks to a file, to a directory, to nowhere and
// to themselves. SetUpTestSuite builds the tree and one shared context whose base directory is its
// root. eval, checkValues and checkErrors parse each case, evaluate it, and compare rendered
// values or the single diagnostic. Expected texts write the root as $ROOT and withRoot substitutes
// it. A few tests build their own directory and context for pipes, oversized files and unbounded
// globs. These constants are the diagnostic summaries and the shared tail of the "no file exists"
// detail.
constexpr const char* kInvalidArgument = "Invalid function argument";
constexpr const char* kCallError = "Error in function call";
constexpr const char* kNoFileTail =
    "; this function works only with files that are distributed as part of the configuration source code, so if "
    "this file will be created by a resource in this configuration you must instead obtain this result from an "
    "attribute of that resource";

// Binary mode with an explicit length, so bytes such as 0xff and the exact newlines reach the file
// unchanged.
void writeFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A random suffix keeps runs from colliding in the shared temporary directory. The canonical form
// has no symlinks or relative parts, so the path given to TerraformFunctions matches the $ROOT
// text in expected messages.
fs::path freshDirectory(std::string_view name) {
  std::random_device random;
  fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(random()));
  fs::create_directories(dir);
  return fs::canonical(dir);
}

// The tree every case runs against, and a context whose file functions
// resolve relative paths against it.
class FilesTest : public ::testing::Test {
 protected:
  // Static pointers hold the tree and context for the whole suite, so every TEST_F reads the same
  // files and variables; TearDownTestSuite frees both.
  static void SetUpTestSuite() {
    root_ = new fs::path(freshDirectory("cw-files-test"));
    const fs::path& r = *root_;
    fs::create_directories(r / "sub" / "deep");
    fs::create_directories(r / "emptydir");
    writeFile(r / "hello.txt", "Hello World");
    writeFile(r / "bin.dat", "\xff\xfe");
    // Kept in decomposed form on disk so that file and filebase64 can be shown to differ on
    // normalisation.
    writeFile(r / "nfd.txt", "e\xcc\x81");  // "e" + combining acute: NFD for "é"
    writeFile(r / ".hidden", "h");
    writeFile(r / "sub" / "a.txt", "a");
    writeFile(r / "sub" / "b.md", "b");
    writeFile(r / "sub" / "deep" / "c.txt", "c");
    // The "~" strip markers drop the newline after each directive, so each item renders as one "-
    // x" line; the rendering test shows the exact output.
    writeFile(r / "t.tmpl", "Hello ${name}!\n%{ for x in items ~}\n- ${x}\n%{ endfor ~}\n");
    writeFile(r / "one.tmpl", "${value}");
    writeFile(r / "uses.tmpl", "${upper(file(\"hello.txt\"))}");
    writeFile(r / "again.tmpl", "${templatefile(\"one.tmpl\", {value = 1})}");
    writeFile(r / "bad.tmpl", "x ${");
    writeFile(r / "twobad.tmpl", "${x + 1} ${y + 1}");
    writeFile(r / "binary.tmpl", "\xff");
    writeFile(r / "lines.tmpl", "${name}\n${\n  missing\n}");
    // Each target is relative and resolves in the link's own directory. selfloop names itself, so
    // any attempt to follow it fails with a loop error.
    fs::create_symlink("hello.txt", r / "link.txt");
    fs::create_symlink("sub", r / "linkdir");
    fs::create_symlink("missing", r / "dangling");
    fs::create_symlink("selfloop", r / "selfloop");
    ctx_ = new hcl::EvalContext();
    // The only base directory is the tree root; relative paths in cases resolve against it.
    ctx_->Functions() = TerraformFunctions({r.string()});
    ctx_->SetVariable("unknown_string", hcl::Value::Unknown(hcl::Type::String()));
    ctx_->SetVariable("dyn", hcl::Value::DynamicVal());
    // Each variable drives a case: an unknown string, a dynamic unknown, and a value marked
    // sensitive.
    ctx_->SetVariable("secret", hcl::Value::StringVal("s3cret").WithMarks(hcl::Marks::Sensitive()));
  }

  static void TearDownTestSuite() {
    // The error_code overload keeps a failed cleanup from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete ctx_;
    delete root_;
  }

  // Falls back to the suite context when none is given. A parse failure is recorded as a test
  // failure and yields an empty result instead of dereferencing a null expression.
  static hcl::EvalResult eval(std::string_view src, const hcl::EvalContext* ctx = nullptr) {
    auto parsed = hcl::syntax::ParseExpression(src, "test.hcl");
    EXPECT_FALSE(parsed.diags.HasErrors()) << src;
    if (parsed.expr == nullptr) return {};
    return hcl::Evaluate(*parsed.expr, ctx != nullptr ? ctx : ctx_);
  }

  // Texts name the tree as $ROOT.
  static std::string withRoot(std::string_view text) {
    std::string out(text);
    // 5 is the length of "$ROOT"; every occurrence is replaced, not only the first.
    for (size_t at; (at = out.find("$ROOT")) != std::string::npos;) out.replace(at, 5, root_->string());
    return out;
  }

  struct ValueCase {
    const char* expr;
    const char* value;
  };
  static void checkValues(std::span<const ValueCase> cases) {
    for (const ValueCase& c : cases) {
      SCOPED_TRACE(c.expr);
      hcl::EvalResult r = eval(withRoot(c.expr));
      // Any diagnostic fails a value case even when a value is also returned.
      for (const auto& d : r.diags) ADD_FAILURE() << d.summary << ": " << d.detail;
      // Marks are stripped before rendering, so cases whose result comes from the sensitive
      // variable compare by content alone.
      EXPECT_EQ(r.value.UnmarkedDeep().DebugString(), withRoot(c.value));
    }
  }

  struct ErrorCase {
    const char* expr;
    const char* summary;
    std::string detail;
  };
  static void checkErrors(std::span<const ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.expr);
      hcl::EvalResult r = eval(withRoot(c.expr));
      // Exactly one diagnostic is required. On a mismatch the message shows the value that came
      // back, or the first detail, to make the failure readable.
      ASSERT_EQ(r.diags.size(), 1u) << (r.diags.empty() ? "value " + r.value.DebugString() : r.diags[0].detail);
      EXPECT_EQ(r.diags[0].summary, c.summary);
      EXPECT_EQ(r.diags[0].detail, withRoot(c.detail));
      // A failed call must leave its result unknown, not a partial value.
      EXPECT_FALSE(r.value.IsKnown());
    }
  }

  static fs::path* root_;
  static hcl::EvalContext* ctx_;
};

fs::path* FilesTest::root_ = nullptr;
hcl::EvalContext* FilesTest::ctx_ = nullptr;

TEST_F(FilesTest, ReadsAndHashesFilesUnderTheBaseDirectory) {
  const ValueCase cases[] = {
      {R"(file("hello.txt"))", R"("Hello World")"},
      {R"(file("./sub/../hello.txt"))", R"("Hello World")"},
      {R"(file("$ROOT/hello.txt"))", R"("Hello World")"},
      {R"(file("link.txt"))", R"("Hello World")"},
      {R"(file("linkdir/a.txt"))", R"("a")"},
      // ".." is resolved on the text after joining, so a path may leave the
      // base directory and come back.
      {R"(file("../$NAME/hello.txt"))", R"("Hello World")"},
      // Text is NFC like every string; filebase64 keeps the raw bytes.
      {R"(file("nfd.txt") == "é")", "true"},
      {R"(filebase64("nfd.txt"))", R"("ZcyB")"},
      {R"(filebase64("bin.dat"))", R"("//4=")"},
      {R"(filemd5("hello.txt"))", R"("b10a8db164e0754105b7a99be72e3fe5")"},
      {R"(filesha1("hello.txt"))", R"("0a4d55a8d778e5022fab701977c5d840bbc486d0")"},
      {R"(filesha256("hello.txt"))", R"("a591a6d40bf420404a011733cfb7b190d62c65bf0bcda32b57b277d9ad9f146e")"},
      {R"(filesha512("hello.txt"))",
       R"("2c74fd17edafd80e8447b0d46741ee243b7eb74dd2149a0ab1b9246fb30382f27e853d8585719e0e67cbda0daa8f51671064615d645ae27acb15bfb1447f459b")"},
      {R"(filebase64sha256("hello.txt"))", R"("pZGm1Av0IEBKARczz7exkNYsZb8LzaMrV7J32a2fFG4=")"},
      {R"(filebase64sha512("hello.txt"))",
       R"("LHT9F+2v2A6ER7DUZ0HuJDt+t03SFJoKsbkkb7MDgvJ+hT2FhXGeDmfL2g2qj1FnEGRhXWRa4nrLFb+xRH9Fmw==")"},
      {R"(filemd5("bin.dat"))", R"("f3b25701fe362ec84616a93a45ce9998")"},
      {R"(fileexists("hello.txt"))", "true"},
      {R"(fileexists("link.txt"))", "true"},
      {R"(fileexists("nope.txt"))", "false"},
      {R"(fileexists("dangling"))", "false"},
      {R"(file(unknown_string))", "(unknown string)"},
      {R"(fileexists(unknown_string))", "(unknown bool)"},
  };
  // Each case is copied so that $NAME can become the root's own directory name. The
  // "../$NAME/hello.txt" case then climbs out of the root and back in. The string lives until
  // checkValues returns, so its c_str stays valid.
  for (ValueCase c : cases) {
    std::string expr = std::string(c.expr);
    for (size_t at; (at = expr.find("$NAME")) != std::string::npos;) expr.replace(at, 5, root_->filename().string());
    const ValueCase one[] = {{expr.c_str(), c.value}};
    checkValues(one);
  }
  // The path depends on a sensitive value through the condition, and the result must carry that
  // sensitivity.
  hcl::EvalResult secret = eval(R"(file(secret == "s3cret" ? "hello.txt" : "x"))");
  EXPECT_TRUE(secret.value.IsSensitive());
}

TEST_F(FilesTest, ReportsMissingFilesDirectoriesAndBinaryContentAsTheReferenceDoes) {
  const ErrorCase cases[] = {
      {R"(file("nope.txt"))", kInvalidArgument,
       "Invalid value for \"path\" parameter: no file exists at nope.txt" + std::string(kNoFileTail) + "."},
      {R"(filebase64("sub/../nope"))", kInvalidArgument,
       "Invalid value for \"path\" parameter: no file exists at sub/../nope" + std::string(kNoFileTail) + "."},
      {R"(file("sub"))", kInvalidArgument, R"(Invalid value for "path" parameter: failed to read sub.)"},
      {R"(file("linkdir"))", kInvalidArgument, R"(Invalid value for "path" parameter: failed to read linkdir.)"},
      {R"(file("hello.txt/x"))", kInvalidArgument,
       R"(Invalid value for "path" parameter: open $ROOT/hello.txt/x: not a directory.)"},
      {R"(file("selfloop"))", kInvalidArgument,
       R"(Invalid value for "path" parameter: open $ROOT/selfloop: too many levels of symbolic links.)"},
      {R"(file("bin.dat"))", kCallError,
       R"(Call to function "file" failed: contents of bin.dat are not valid UTF-8; use the filebase64 function to obtain the Base64 encoded contents or the other file functions (e.g. filemd5, filesha256) to obtain file hashing results instead.)"},
      {R"(file("~other/x"))", kInvalidArgument,
       R"(Invalid value for "path" parameter: failed to expand ~: cannot expand user-specific home dir.)"},
      {R"(filemd5("nope.txt"))", kCallError, R"(Call to function "filemd5" failed: open $ROOT/nope.txt: no such file or directory.)"},
      {R"(filesha256("sub"))", kCallError, R"(Call to function "filesha256" failed: read $ROOT/sub: is a directory.)"},
      {R"(filebase64sha512("~other"))", kCallError,
       R"(Call to function "filebase64sha512" failed: failed to expand ~: cannot expand user-specific home dir.)"},
      {R"(fileexists("sub"))", kCallError,
       R"(Call to function "fileexists" failed: $ROOT/sub is not a regular file, but "drwxr-xr-x".)"},
      {R"(fileexists("linkdir"))", kCallError,
       R"(Call to function "fileexists" failed: $ROOT/linkdir is not a regular file, but "drwxr-xr-x".)"},
      // Only a missing file is "false"; any other failure to look is an error.
      {R"(fileexists("hello.txt/x"))", kCallError, R"(Call to function "fileexists" failed: failed to stat $ROOT/hello.txt/x.)"},
      {R"(fileexists("selfloop"))", kCallError, R"(Call to function "fileexists" failed: failed to stat $ROOT/selfloop.)"},
      {R"(fileexists("~x"))", kCallError,
       R"(Call to function "fileexists" failed: failed to expand ~: cannot expand user-specific home dir.)"},
      {R"(file(null))", kInvalidArgument, R"(Invalid value for "path" parameter: argument must not be null.)"},
  };
  // Missing paths and directories are argument errors for file, filebase64 and templatefile, but
  // call errors for the hash functions and fileexists, and the hash functions report the full
  // path.
  checkErrors(cases);
}

#ifndef _WIN32
TEST_F(FilesTest, SpecialFilesAreRefusedWithoutBlockingOnThem) {
  fs::path dir = freshDirectory("cw-files-special");
  // A named pipe with no writer; only on systems other than Windows, where mkfifo exists.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  hcl::EvalContext ctx;
  ctx.Functions() = TerraformFunctions({dir.string()});
  // A pipe without a writer would block a plain open or read forever.
  hcl::EvalResult read = eval(R"(file("pipe"))", &ctx);
  ASSERT_EQ(read.diags.size(), 1u);
  EXPECT_EQ(read.diags[0].detail, R"(Invalid value for "path" parameter: failed to read pipe.)");
  hcl::EvalResult hashed = eval(R"(filesha1("pipe"))", &ctx);
  ASSERT_EQ(hashed.diags.size(), 1u);
  EXPECT_EQ(hashed.diags[0].detail,
            "Call to function \"filesha1\" failed: read " + (dir / "pipe").string() + ": not a regular file.");
  hcl::EvalResult exists = eval(R"(fileexists("pipe"))", &ctx);
  ASSERT_EQ(exists.diags.size(), 1u);
  EXPECT_EQ(exists.diags[0].detail, "Call to function \"fileexists\" failed: " + (dir / "pipe").string() +
                                        " is not a regular file, but \"prw-------\".");
  // fileset lists regular files only, so the pipe is left out and the result is empty rather than
  // an error.
  hcl::EvalResult listed = eval(R"(fileset(".", "*"))", &ctx);
  EXPECT_TRUE(listed.diags.empty());
  EXPECT_EQ(listed.value.DebugString(), "set[]");
  fs::remove_all(dir);
}
#endif

TEST_F(FilesTest, FilesBeyondTheSizeBoundAreNotRead) {
  fs::path dir = freshDirectory("cw-files-large");
  // Sparse: the size is there without the disk blocks.
  writeFile(dir / "large.bin", "");
  // 128 << 20 is 134217728, the bound named in the message; adding 1 puts the file one byte over
  // it.
  fs::resize_file(dir / "large.bin", (uint64_t{128} << 20) + 1);
  hcl::EvalContext ctx;
  ctx.Functions() = TerraformFunctions({dir.string()});
  for (const char* fn : {"file", "filebase64", "templatefile"}) {
    SCOPED_TRACE(fn);
    // templatefile also needs a vars argument, so it gets an empty object.
    std::string call = std::string(fn) + (std::string_view(fn) == "templatefile" ? "(\"large.bin\", {})" : "(\"large.bin\")");
    hcl::EvalResult r = eval(call, &ctx);
    ASSERT_EQ(r.diags.size(), 1u);
    EXPECT_EQ(r.diags[0].detail,
              R"(Invalid value for "path" parameter: failed to read large.bin: the file is larger than 134217728 bytes.)");
  }
  fs::remove_all(dir);
}

TEST_F(FilesTest, FilesetGlobsRegularFilesRelativeToItsDirectory) {
  // fileset results are relative to the directory argument, are sorted, and follow directory links
  // such as linkdir.
  const ValueCase cases[] = {
      {R"(fileset(".", "*.txt"))", R"(set["hello.txt", "link.txt", "nfd.txt"])"},
      {R"(fileset(".", "**/*.txt"))",
       R"(set["hello.txt", "link.txt", "linkdir/a.txt", "linkdir/deep/c.txt", "nfd.txt", "sub/a.txt", "sub/deep/c.txt"])"},
      {R"(fileset("sub", "*"))", R"(set["a.txt", "b.md"])"},
      {R"(fileset("sub", "**"))", R"(set["a.txt", "b.md", "deep/c.txt"])"},
      {R"(fileset("$ROOT/sub", "**"))", R"(set["a.txt", "b.md", "deep/c.txt"])"},
      {R"(fileset(".", "{hello,bin}.*"))", R"(set["bin.dat", "hello.txt"])"},
      {R"(fileset(".", "sub/?.*"))", R"(set["sub/a.txt", "sub/b.md"])"},
      {R"(fileset(".", "sub/[a-b].t*"))", R"(set["sub/a.txt"])"},
      {R"(fileset(".", "sub/[^a].*"))", R"(set["sub/b.md"])"},
      {R"(fileset(".", "sub/**/c.txt"))", R"(set["sub/deep/c.txt"])"},
      {R"(fileset(".", "*/deep/*"))", R"(set["linkdir/deep/c.txt", "sub/deep/c.txt"])"},
      {R"(fileset(".", "sub/a.txt"))", R"(set["sub/a.txt"])"},
      {R"(fileset(".", "h\\ello.txt"))", R"(set["hello.txt"])"},
      // '*' takes dot files too; directories are never results.
      {R"(fileset(".", ".h*"))", R"(set[".hidden"])"},
      {R"(fileset(".", "sub"))", "set[]"},
      {R"(fileset(".", "*dir"))", "set[]"},
      // The pattern is joined to the directory and cleaned, so ".." leads out of it.
      {R"(fileset("sub", "../*.md"))", "set[]"},
      {R"(fileset("sub", "../h*"))", R"(set["../hello.txt"])"},
      {R"(fileset("sub/deep", "../../sub/*.md"))", R"(set["../b.md"])"},
      {R"(fileset("nope", "*"))", "set[]"},
      {R"(fileset("emptydir", "["))", "set[]"},
      {R"(fileset(unknown_string, "*"))", "(unknown set of string)"},
  };
  checkValues(cases);
}

TEST_F(FilesTest, FilesetReportsBadPatternsAndDanglingLinksItMatches) {
  // Bad pattern syntax is reported with the full joined pattern, so each detail starts with $ROOT.
  const ErrorCase cases[] = {
      {R"(fileset(".", "["))", kCallError, R"(Call to function "fileset" failed: failed to glob pattern ($ROOT/[): syntax error in pattern.)"},
      {R"(fileset("sub", "[]"))", kCallError,
       R"(Call to function "fileset" failed: failed to glob pattern ($ROOT/sub/[]): syntax error in pattern.)"},
      {R"(fileset("sub", "{a"))", kCallError,
       R"(Call to function "fileset" failed: failed to glob pattern ($ROOT/sub/{a): syntax error in pattern.)"},
      {R"(fileset("sub", "[-a]*"))", kCallError,
       R"(Call to function "fileset" failed: failed to glob pattern ($ROOT/sub/[-a]*): syntax error in pattern.)"},
      {R"(fileset("sub", "a\\"))", kCallError,
       R"(Call to function "fileset" failed: failed to glob pattern ($ROOT/sub/a\): syntax error in pattern.)"},
      // A name pattern reaches the dangling link, which cannot be followed; "**" skips such links.
      {R"(fileset(".", "dang*"))", kCallError,
       R"(Call to function "fileset" failed: failed to stat ($ROOT/dangling): stat $ROOT/dangling: no such file or directory.)"},
  };
  checkErrors(cases);
}

// Builds a tree with two links that lead back to ancestors and one that does not. It then checks
// that Glob follows only the harmless link, and that max_entries and max_depth stop the walk with
// a message and no matches.
TEST(FilesGlob, LinkLoopsAreNotFollowedAndWalksAreBounded) {
  fs::path dir = freshDirectory("cw-files-loops");
  fs::create_directories(dir / "a" / "b");
  writeFile(dir / "f.txt", "f");
  writeFile(dir / "a" / "b" / "g.txt", "g");
  // Two links back up: followed, every level would double the work.
  fs::create_directory_symlink(".", dir / "again");
  fs::create_directory_symlink("../..", dir / "a" / "b" / "up");
  fs::create_directory_symlink("a", dir / "side");
  GlobOutcome loops = Glob(dir.string() + "/**/*.txt");
  EXPECT_TRUE(loops.limit_error.empty());
  std::set<std::string> found(loops.matches.begin(), loops.matches.end());
  // side/b/g.txt is found because "side" leads to "a", which is not an ancestor, while the "again"
  // and "up" paths add nothing.
  EXPECT_EQ(found, (std::set<std::string>{dir.string() + "/f.txt", dir.string() + "/a/b/g.txt",
                                          dir.string() + "/side/b/g.txt"}));

  GlobLimits limits;
  limits.max_entries = 4;
  // The tree holds more than 4 entries, so the walk stops and returns no partial matches.
  GlobOutcome wide = Glob(dir.string() + "/**", limits);
  EXPECT_EQ(wide.limit_error, "the walk reaches more than 4 directory entries");
  EXPECT_TRUE(wide.matches.empty());
  limits = GlobLimits();
  limits.max_depth = 1;
  // g.txt sits two levels down at a/b, beyond a depth bound of 1.
  GlobOutcome deep = Glob(dir.string() + "/**/g.txt", limits);
  EXPECT_EQ(deep.limit_error, "the directory tree is nested more than 1 levels deep");
  fs::remove_all(dir);
}

TEST(FilesGlob, ComponentMatchingFollowsTheGlobRules) {
  struct Case {
    const char* pattern;
    const char* name;
    int want;  // 1 match, 0 no match, -1 malformed
  };
  // Malformed cases include a range that ends in "-", empty brackets, an unclosed brace and a
  // trailing backslash. "x{,y}" shows that an empty alternative matches nothing.
  const Case cases[] = {
      {"*", "abc", 1},        {"a*", "a", 1},           {"*c", "abc", 1},        {"*.txt", "a.md", 0},
      {"a?c", "abc", 1},      {"a?c", "ac", 0},         {"?", "é", 1},           {"[a-c]x", "bx", 1},
      {"[^a-c]x", "bx", 0},   {"[\\]]", "]", 1},        {"[a-]", "a", -1},       {"[]", "a", -1},
      {"{a,bc}d", "bcd", 1},  {"{a,bc}d", "ad", 1},     {"{a,bc}d", "d", 0},     {"x{,y}", "x", 1},
      {"{a", "a", -1},        {"\\*", "*", 1},          {"\\*", "a", 0},         {"a\\", "ab", -1},
      {"a**b", "axyb", 1},
      // Each star retries the rest at every position: exponential work, cut
      // off by the step bound instead of running for hours.
      {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    // An empty optional means the pattern is malformed or the step bound was hit; both map to -1
    // here.
    std::optional<bool> m = MatchGlobComponent(c.pattern, c.name);
    EXPECT_EQ(m ? (*m ? 1 : 0) : -1, c.want);
  }
}

TEST_F(FilesTest, TemplatefileRendersWithItsVariablesAndTheTable) {
  // Vars may be an object or a map; any unknown path or vars gives an unknown dynamic result, and
  // keys that are not valid names, such as "a-b", are ignored when nothing references them.
  const ValueCase cases[] = {
      {R"(templatefile("t.tmpl", {name = "Jane", items = ["a", "b"]}))", R"("Hello Jane!\n- a\n- b\n")"},
      {R"(templatefile("t.tmpl", {name = "Jane", items = []}))", R"("Hello Jane!\n")"},
      // A template that is one interpolation gives that value unchanged.
      {R"(templatefile("one.tmpl", {value = [1, true]}))", "[1, true]"},
      {R"(templatefile("one.tmpl", tomap({value = "x"})))", R"("x")"},
      // The template's own file calls resolve against the same base directory.
      {R"(templatefile("uses.tmpl", {}))", R"("HELLO WORLD")"},
      {R"(templatefile("one.tmpl", {value = unknown_string}))", "(unknown string)"},
      {R"(templatefile(unknown_string, {}))", "(unknown dynamic)"},
      {R"(templatefile("one.tmpl", dyn))", "(unknown dynamic)"},
      {R"(templatefile("one.tmpl", {value = "é", "a-b" = 1, _x = 2}))", R"("é")"},
  };
  checkValues(cases);
  hcl::EvalResult secret = eval(R"(templatefile("one.tmpl", {value = secret}))");
  // Sensitivity on a variable must reach the rendered result.
  EXPECT_TRUE(secret.value.IsSensitive());
}

TEST_F(FilesTest, TemplatefileErrorsNameTheTemplateAndTheCall) {
  const ErrorCase cases[] = {
      {R"(templatefile("t.tmpl", {name = "Jane"}))", kInvalidArgument,
       R"(Invalid value for "vars" parameter: vars map does not contain key "items", referenced at t.tmpl:2,13-18.)"},
      {R"(templatefile("lines.tmpl", {name = "x"}))", kInvalidArgument,
       R"(Invalid value for "vars" parameter: vars map does not contain key "missing", referenced at lines.tmpl:3,3-10.)"},
      {R"(templatefile("one.tmpl", {"1abc" = 1, value = 2}))", kInvalidArgument,
       R"(Invalid value for "vars" parameter: invalid template variable name "1abc": must start with a letter, followed by zero or more letters, digits, and underscores.)"},
      {R"(templatefile("one.tmpl", ["x"]))", kInvalidArgument,
       R"(Invalid value for "vars" parameter: invalid vars value: must be a map.)"},
      {R"(templatefile("one.tmpl", null))", kInvalidArgument,
       R"(Invalid value for "vars" parameter: argument must not be null.)"},
      // The file is read before the variables are looked at.
      {R"(templatefile("nope.tmpl", 1))", kInvalidArgument,
       "Invalid value for \"path\" parameter: no file exists at nope.tmpl" + std::string(kNoFileTail) + "."},
      {R"(templatefile("sub", {}))", kInvalidArgument, R"(Invalid value for "path" parameter: failed to read sub.)"},
      {R"(templatefile("binary.tmpl", {}))", kCallError,
       R"(Call to function "templatefile" failed: contents of binary.tmpl are not valid UTF-8; use the filebase64 function to obtain the Base64 encoded contents or the other file functions (e.g. filemd5, filesha256) to obtain file hashing results instead.)"},
      {R"(templatefile("bad.tmpl", {}))", kCallError,
       R"(Call to function "templatefile" failed: bad.tmpl:1,5-5: Missing expression; Expected the start of an expression, but found the end of the file..)"},
      {R"(templatefile("twobad.tmpl", {x = "a", y = "b"}))", kCallError,
       R"(Call to function "templatefile" failed: twobad.tmpl:1,3-4: Invalid operand; Unsuitable value for left operand: a number is required., and 1 other diagnostic(s).)"},
      // A template cannot call templatefile: the inner call fails, and the
      // outer reports it.
      {R"(templatefile("again.tmpl", {}))", kCallError,
       R"(Call to function "templatefile" failed: again.tmpl:1,3-16: Error in function call; Call to function "templatefile" failed: cannot recursively call templatefile from inside templatefile call..)"},
      {R"(templatefile("one.tmpl", {value = upper([])}))", kInvalidArgument,
       R"(Invalid value for "str" parameter: string required.)"},
  };
  checkErrors(cases);
}

TEST_F(FilesTest, PathFunctionsWorkOnTheTextAlone) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string h = home;
  // These cases check abspath, basename and dirname against fixed strings. Only abspath with a
  // relative path uses the base directory, and "" becomes the root itself.
  const ValueCase cases[] = {
      {R"(abspath("/a/../b/./c"))", R"("/b/c")"},
      {R"(abspath(""))", R"("$ROOT")"},
      {R"(abspath("sub/../x"))", R"("$ROOT/x")"},
      {R"(basename("foo/bar/baz.txt"))", R"("baz.txt")"},
      {R"(basename("foo/"))", R"("foo")"},
      {R"(basename("/"))", R"("/")"},
      {R"(basename(""))", R"(".")"},
      {R"(dirname("foo/bar/baz.txt"))", R"("foo/bar")"},
      {R"(dirname("baz.txt"))", R"(".")"},
      {R"(dirname("/foo"))", R"("/")"},
      {R"(dirname("foo//bar/"))", R"("foo/bar")"},
      {R"(dirname(""))", R"(".")"},
      {R"(pathexpand("/etc/x"))", R"("/etc/x")"},
      {R"(pathexpand("a~"))", R"("a~")"},
      {R"(pathexpand(""))", R"("")"},
  };
  checkValues(cases);
  // Results under "~" depend on HOME, so they are compared to computed strings instead of fixed
  // ones.
  const std::pair<const char*, std::string> expanded[] = {
      {R"(pathexpand("~/.ssh/id_rsa"))", h + "/.ssh/id_rsa"},
      {R"(pathexpand("~"))", h},
      {R"(pathexpand("~/a/../b"))", h + "/b"},
  };
  for (const auto& [expr, want] : expanded) {
    SCOPED_TRACE(expr);
    hcl::EvalResult r = eval(expr);
    EXPECT_TRUE(r.diags.empty());
    EXPECT_EQ(std::string(r.value.AsString()), want);
  }
  const ErrorCase errors[] = {
      {R"(pathexpand("~user/x"))", kCallError, R"(Call to function "pathexpand" failed: cannot expand user-specific home dir.)"},
  };
  checkErrors(errors);

  // Without a base directory, relative paths are the working directory's.
  hcl::EvalContext plain;
  plain.Functions() = TerraformFunctions({});
  // With no base directory given, a relative path resolves against the process working directory.
  hcl::EvalResult cwd = eval(R"(abspath("x"))", &plain);
  EXPECT_EQ(std::string(cwd.value.AsString()), (fs::current_path() / "x").string());
}

}  // namespace
}  // namespace cw::hclfuncs::testing
