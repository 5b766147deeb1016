// Filesystem functions; relative paths resolve against the base directory.
#include <openssl/evp.h>

#include <optional>
#include <string>
#include <vector>

#include "hclfuncs/bytes.h"
#include "hclfuncs/families.h"
#include "hclfuncs/filesystem_glob.h"
#include "hclfuncs/filesystem_internal.h"
#include "hclfuncs/filesystem_support.h"
#include "hclfuncs/function_helpers.h"
#include "platform/file_info.h"
#include "platform/file_stream.h"
#include "platform/path.h"
#include "platform/process_dirs.h"

namespace cw::hclfuncs {

namespace {

using hcl::FunctionArgs;
using hcl::FunctionResult;
using hcl::Type;
using hcl::Value;

// Builds a function that takes one string "path" and returns a string. abspath, pathexpand,
// basename, dirname, file, filebase64 and every file hash share it; fileexists and fileset build
// their own specs because their parameters or return type differ.
hcl::Function pathFunction(const char* description, hcl::Implementation impl) {
  hcl::FunctionSpec spec;
  spec.description = description;
  spec.params = {Param("path", Type::String())};
  spec.return_type = Type::String();
  spec.impl = std::move(impl);
  return hcl::Function(std::move(spec));
}

// Paths in results use '/' whatever the host's separator.
std::string toSlash(std::string path) {
  // The string is rewritten only on hosts whose separator is not '/'; on a '\\' host, "a\\b"
  // becomes "a/b".
  if (platform::Separator() != '/') {
    for (char& c : path) {
      if (c == platform::Separator()) c = '/';
    }
  }
  return path;
}

// It captures options.base_dir as given, not the FileBaseDir result the other file functions use,
// so it resolves a relative base itself.
hcl::Function abspathFunction(std::string baseDir) {
  return pathFunction("The absolute form of a path, relative ones taken from the base directory.",
                      [baseDir](const FunctionArgs& args) -> FunctionResult {
                        std::string_view path = args[0].AsString();
                        // An absolute path is only cleaned and converted to slashes; the base
                        // directory plays no part.
                        if (platform::IsAbs(path)) return Value::StringVal(toSlash(platform::Clean(path)));
                        std::string base = baseDir;
                        // An empty or relative base is joined onto the process working directory
                        // on each call. For example, base "cfg", working directory "/w" and path
                        // "x" are joined into "/w/cfg/x".
                        if (base.empty() || !platform::IsAbs(base)) {
                          std::string error;
                          std::optional<std::string> wd = platform::WorkingDirectory(&error);
                          // If the working directory cannot be read, its message becomes the call
                          // error.
                          if (!wd) return CallError(error);
                          base = platform::Join(*wd, base);
                        }
                        return Value::StringVal(toSlash(platform::Join(base, path)));
                      });
}

hcl::Function pathexpandFunction() {
  return pathFunction("The path with a leading ~ replaced by the home directory.",
                      [](const FunctionArgs& args) -> FunctionResult {
                        std::string error;
                        // If expansion fails, its message becomes the call error. Unlike abspath,
                        // the result is returned without toSlash.
                        std::optional<std::string> expanded = ExpandHome(args[0].AsString(), &error);
                        if (!expanded) return CallError(error);
                        return Value::StringVal(*expanded);
                      });
}

// The base64 variant accepts any bytes. The text variant rejects content that is not valid UTF-8
// with a message that points to filebase64 and the hash functions.
hcl::Function fileFunction(std::string base, bool asBase64) {
  return pathFunction(asBase64 ? "The bytes of a file in base64." : "The content of a UTF-8 text file.",
                      [base, asBase64](const FunctionArgs& args) -> FunctionResult {
                        std::string_view path = args[0].AsString();
                        std::string bytes;
                        // On failure the error is already tied to argument 0. On success, bytes
                        // holds the whole file.
                        if (auto failed = ReadFileArgument(base, path, &bytes)) {
                          return FunctionResult::Fail(std::move(*failed));
                        }
                        if (asBase64) return Value::StringValNormalized(Base64Encode(bytes));
                        if (!IsValidUtf8(bytes)) return CallError(NotUtf8Message(path));
                        return Value::StringVal(bytes);
                      });
}

using DigestText = std::string (*)(std::string_view);
// These two formatters are chosen at registration. Hex is used for filemd5 through filesha512, and
// base64 for filebase64sha256 and filebase64sha512.
std::string hexText(std::string_view digest) { return HexEncode(digest); }
std::string base64Text(std::string_view digest) { return Base64Encode(digest); }

// This maps the enum to an OpenSSL digest. The return after the switch is reached only for a value
// outside the four enumerators, and gives SHA-256.
const EVP_MD* digestOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5: return EVP_md5();
    case DigestAlgorithm::Sha1: return EVP_sha1();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Sha512: return EVP_sha512();
  }
  return EVP_sha256();
}

// A digest fed chunk by chunk, so that hashing a large file does not hold it.
class StreamingDigest {
 public:
  // If EVP_MD_CTX_new returns null, ctx_ stays null. Update then does nothing and Finish returns
  // nullopt, which the caller reports as "the digest could not be computed".
  explicit StreamingDigest(DigestAlgorithm algorithm) : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ != nullptr) EVP_DigestInit_ex(ctx_, digestOf(algorithm), nullptr);
  }
  // Copying is deleted because two copies would free the same context.
  ~StreamingDigest() { EVP_MD_CTX_free(ctx_); }
  StreamingDigest(const StreamingDigest&) = delete;
  StreamingDigest& operator=(const StreamingDigest&) = delete;

  void Update(std::string_view chunk) {
    if (ctx_ != nullptr) EVP_DigestUpdate(ctx_, chunk.data(), chunk.size());
  }
  std::optional<std::string> Finish() {
    // EVP_MAX_MD_SIZE fits any digest, and n receives the real length. For SHA-256, n is 32, which
    // hexText turns into 64 characters.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (ctx_ == nullptr || EVP_DigestFinal_ex(ctx_, out, &n) != 1) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), n);
  }

 private:
  EVP_MD_CTX* ctx_;
};

// The hash functions stream the resolved file instead of calling ReadFileArgument. They are
// therefore not bound by kMaxFileFunctionBytes, and their errors are call errors rather than
// argument errors.
hcl::Function fileHashFunction(std::string base, DigestAlgorithm algorithm, DigestText text) {
  return pathFunction("A digest of a file's bytes.", [base, algorithm, text](const FunctionArgs& args) -> FunctionResult {
    std::string error;
    std::optional<std::string> resolved = ResolveFilePath(base, args[0].AsString(), &error);
    if (!resolved) return CallError(error);
    StreamingDigest digest(algorithm);
    platform::FileReadFailure failure =
        platform::StreamFile(*resolved, [&digest](std::string_view chunk) { digest.Update(chunk); });
    if (failure) return CallError(failure.message);
    std::optional<std::string> sum = digest.Finish();
    if (!sum) return CallError("the digest could not be computed");
    return Value::StringValNormalized(text(*sum));
  });
}

// A missing path gives false. Any other stat failure is an error, and so is an existing entry that
// is not a regular file, such as a directory; its quoted mode text is put in the message.
hcl::Function fileexistsFunction(std::string base) {
  hcl::FunctionSpec spec;
  spec.description = "Whether a regular file exists at a path.";
  spec.params = {Param("path", Type::String())};
  spec.return_type = Type::Bool();
  spec.impl = [base](const FunctionArgs& args) -> FunctionResult {
    std::string error;
    std::optional<std::string> resolved = ResolveFilePath(base, args[0].AsString(), &error);
    if (!resolved) return CallError(error);
    platform::FileInfo info = platform::StatPath(*resolved);
    if (!info.ok) {
      if (info.notFound) return Value::False();
      return CallError("failed to stat " + *resolved);
    }
    if (info.kind == platform::FileKind::Regular) return Value::True();
    return CallError(*resolved + " is not a regular file, but " + GoQuote(FileModeText(info.kind, info.permissions)));
  };
  return hcl::Function(std::move(spec));
}

hcl::Function filesetFunction(std::string base) {
  hcl::FunctionSpec spec;
  spec.description = "The regular files under a directory whose paths match a glob pattern.";
  spec.params = {Param("path", Type::String()), Param("pattern", Type::String())};
  spec.return_type = Type::Set(Type::String());
  spec.impl = [base](const FunctionArgs& args) -> FunctionResult {
    std::string path(args[0].AsString());
    // A relative directory is taken from the shared base directory, not from the working
    // directory.
    if (!platform::IsAbs(path)) path = platform::Join(base, path);
    // The pattern is joined to the directory and cleaned, so ".." in it
    // reaches above the directory, as in the reference.
    std::string pattern = platform::Join(path, args[1].AsString());
    // The pattern is converted to slashes because Glob splits components only at '/'.
    GlobOutcome glob = Glob(toSlash(pattern));
    // The limit error is checked first. When a limit is hit, Glob has already cleared its matches
    // and bad_pattern.
    if (!glob.limit_error.empty()) {
      return CallError("failed to glob pattern (" + pattern + "): " + glob.limit_error);
    }
    if (glob.bad_pattern) return CallError("failed to glob pattern (" + pattern + "): syntax error in pattern");
    std::vector<Value> found;
    // Each match is stat'd through links, so a link to a regular file is listed. Directories and
    // other kinds are skipped, and one failed stat fails the whole call.
    for (const std::string& match : glob.matches) {
      platform::FileInfo info = platform::StatPath(match);
      if (!info.ok) return CallError("failed to stat (" + match + "): " + info.error);
      if (info.kind != platform::FileKind::Regular) continue;
      std::string error;
      // Results are relative to the directory argument. For example, directory "/cfg/mod" and
      // match "/cfg/mod/a/b.txt" give "a/b.txt".
      std::optional<std::string> rel = RelativePath(path, match, &error);
      if (!rel) return CallError("failed to trim path of match (): " + error);
      found.push_back(Value::StringVal(toSlash(*rel)));
    }
    // An empty result is built with its element type named explicitly. A path that Glob reports
    // more than once appears once in the set.
    if (found.empty()) return Value::SetValEmpty(Type::String());
    return Value::SetVal(std::move(found));
  };
  return hcl::Function(std::move(spec));
}

}  // namespace

// Resolves the path against base and reads at most kMaxFileFunctionBytes. Each failure kind
// becomes an error on argument 0; *bytes is written only on success, when nullopt is returned.
std::optional<hcl::FunctionError> ReadFileArgument(const std::string& base, std::string_view path,
                                                   std::string* bytes) {
  auto argError = [](std::string message) { return hcl::FunctionError::Arg(0, std::move(message)); };
  std::string error;
  std::optional<std::string> resolved = ResolveFilePath(base, path, &error);
  if (!resolved) return argError(error);
  auto [content, failure] = platform::ReadRegularFile(*resolved, kMaxFileFunctionBytes);
  using Kind = platform::FileReadFailure::Kind;
  switch (failure.kind) {
    case Kind::None:
      *bytes = std::move(content);
      return std::nullopt;
    case Kind::Open:
      // Only a missing file gets the long advice message; other open failures pass the platform
      // message through unchanged.
      if (failure.notFound) {
        return argError("no file exists at " + std::string(path) +
                               "; this function works only with files that are distributed as part of the "
                               "configuration source code, so if this file will be created by a resource in this "
                               "configuration you must instead obtain this result from an attribute of that resource");
      }
      return argError(failure.message);
    case Kind::Read:
      return argError("failed to read " + std::string(path));
    case Kind::TooLarge:
      return argError("failed to read " + std::string(path) + ": the file is larger than " +
                             std::to_string(kMaxFileFunctionBytes) + " bytes");
  }
  // Reached only for a failure kind outside the enumerators.
  return argError("failed to read " + std::string(path));
}

// Shared with code outside this file that reads files, so the wording stays the same everywhere.
std::string NotUtf8Message(std::string_view path) {
  return "contents of " + std::string(path) +
         " are not valid UTF-8; use the filebase64 function to obtain the Base64 encoded contents or the other file "
         "functions (e.g. filemd5, filesha256) to obtain file hashing results instead";
}

// The base is computed once and copied into each file-reading function. abspath gets the raw
// base_dir and templatefile gets the full options. basename and dirname work on the string as
// given, with no base resolution and no slash conversion.
void AddFilesystemFunctions(hcl::FunctionMap& functions, const TerraformOptions& options) {
  const std::string base = FileBaseDir(options);
  functions["abspath"] = abspathFunction(options.base_dir);
  functions["basename"] = pathFunction("The last element of a path.", [](const FunctionArgs& args) -> FunctionResult {
    return Value::StringVal(platform::Base(args[0].AsString()));
  });
  functions["dirname"] = pathFunction("A path without its last element.", [](const FunctionArgs& args) -> FunctionResult {
    return Value::StringVal(platform::Dir(args[0].AsString()));
  });
  functions["pathexpand"] = pathexpandFunction();
  functions["file"] = fileFunction(base, false);
  functions["filebase64"] = fileFunction(base, true);
  functions["fileexists"] = fileexistsFunction(base);
  functions["fileset"] = filesetFunction(base);
  functions["filemd5"] = fileHashFunction(base, DigestAlgorithm::Md5, hexText);
  functions["filesha1"] = fileHashFunction(base, DigestAlgorithm::Sha1, hexText);
  functions["filesha256"] = fileHashFunction(base, DigestAlgorithm::Sha256, hexText);
  functions["filesha512"] = fileHashFunction(base, DigestAlgorithm::Sha512, hexText);
  functions["filebase64sha256"] = fileHashFunction(base, DigestAlgorithm::Sha256, base64Text);
  functions["filebase64sha512"] = fileHashFunction(base, DigestAlgorithm::Sha512, base64Text);
  functions["templatefile"] = MakeTemplateFileFunction(options);
}

}  // namespace cw::hclfuncs
