// sops_decrypt_file: format from the extension, cache lookups before and after the environment lock, key-group failures as a list.
#include "config/builtins_sops.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "aws/kms.h"
#include "config/config_caches.h"
#include "config/errors.h"
#include "hclfuncs/function_helpers.h"
#include "platform/environment.h"
#include "platform/path.h"

namespace cw::config {

namespace {

std::mutex& kmsLock() {
  static std::mutex mu;
  return mu;
}

// Key groups with AWS KMS keys decrypt through our own AWS client, which reads
// the process environment that the decryption has set up.
sops::KmsDecryptFn& kmsClient() {
  static sops::KmsDecryptFn fn = [](const sops::KmsDecryptRequest& req) {
    return aws::KmsDecrypt(req.arn, req.ciphertext, req.encryptionContext, req.role, req.awsProfile);
  };
  return fn;
}

sops::KmsDecryptFn currentKmsClient() {
  std::lock_guard lock(kmsLock());
  return kmsClient();
}

// The file name's extension from its last dot, case kept: ".YAML" is binary.
std::string extension(const std::string& path) {
  const std::string base = platform::Base(path);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : base.substr(dot);
}

// A key-group failure speaks for each group; anything else for itself.
Error decryptionFailure(const Error& err) {
  MultiError list;
  if (const auto* dataKey = dynamic_cast<const sops::GetDataKeyError*>(err.detail())) {
    for (const Error& group : dataKey->GroupResults) {
      if (group) list.Append(group);
    }
  }
  if (list.empty()) list.Append(err);
  return list.ErrorOrNil();
}

// Sets the context's variables that the process lacks and takes them away
// again when it goes; the caller holds the environment lock throughout.
class TemporaryEnvironment {
 public:
  explicit TemporaryEnvironment(const std::map<std::string, std::string>& env) {
    for (const auto& [name, value] : env) {
      if (platform::LookupEnv(name)) continue;
      if (!platform::SetEnv(name, value)) added_.push_back(name);
    }
  }
  ~TemporaryEnvironment() {
    for (const auto& name : added_) platform::UnsetEnv(name);
  }
  TemporaryEnvironment(const TemporaryEnvironment&) = delete;
  TemporaryEnvironment& operator=(const TemporaryEnvironment&) = delete;

 private:
  std::vector<std::string> added_;
};

}  // namespace

sops::Format SopsFormatForPath(const std::string& path) {
  const std::string ext = extension(path);
  if (ext == ".yaml" || ext == ".yml") return sops::Format::Yaml;
  if (ext == ".json") return sops::Format::Json;
  if (ext == ".env") return sops::Format::Dotenv;
  if (ext == ".ini") return sops::Format::Ini;
  return sops::Format::Binary;
}

void SetSopsKmsClient(sops::KmsDecryptFn kms) {
  std::lock_guard lock(kmsLock());
  kmsClient() = std::move(kms);
}

std::pair<std::string, Error> SopsDecryptFile(const CallContext& call, const ParsingContext& ctx,
                                              const cwlog::Logger& logger, const Texts& args) {
  if (args.size() != 1) {
    return {"", Error::Make<WrongNumberOfParamsError>("sops_decrypt_file", "1", static_cast<int64_t>(args.size()))};
  }
  const sops::Format format = SopsFormatForPath(args[0]);
  std::string path = args[0];
  if (!platform::IsAbs(path)) path = platform::Join(ctx.WorkingDir, path);
  if (ctx.FilesRead && std::find(ctx.FilesRead->begin(), ctx.FilesRead->end(), path) == ctx.FilesRead->end()) {
    ctx.FilesRead->push_back(path);
  }

  auto caches = runCachesOf(call);
  if (auto hit = caches->DecryptedFiles.Get(path)) {
    logger.Debugf("sops decrypt: cache hit for %s (len=%d)", path, static_cast<int64_t>(hit->size()));
    return {*hit, {}};
  }
  logger.Debugf("sops decrypt: cache miss, acquiring lock for %s (format=%s)", path,
                std::string(sops::FormatName(format)));
  std::lock_guard envLock(platform::EnvironmentChangeLock());
  if (auto hit = caches->DecryptedFiles.Get(path)) {
    logger.Debugf("sops decrypt: cache hit after lock for %s (len=%d)", path, static_cast<int64_t>(hit->size()));
    return {*hit, {}};
  }

  std::pair<std::string, Error> result;
  {
    TemporaryEnvironment env(ctx.Env);
    logger.Debugf("sops decrypt: decrypting %s", path);
    sops::DecryptOptions options;
    options.kms = currentKmsClient();
    result = sops::DecryptFile(path, format, options);
  }
  auto& [plain, err] = result;
  if (err) return {"", decryptionFailure(err)};
  if (!hclfuncs::IsValidUtf8(plain)) return {"", Error::Make<InvalidSopsFormatError>(path)};
  caches->DecryptedFiles.Put(path, plain);
  return {std::move(plain), {}};
}

}  // namespace cw::config
