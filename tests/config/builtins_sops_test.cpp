// sops_decrypt_file: formats by extension, the files-read list, the run cache, the temporary environment, and its errors.
#include "config/builtins_sops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "config/config_caches.h"
#include "config/errors.h"
#include "config/eval_helpers.h"
#include "platform/environment.h"
#include "sops/encrypted_files.h"

namespace cw::config {
namespace {

namespace st = cw::sops::testing;

// The variable the tests hand over through the parsing context; the
// process itself must not have it.
constexpr const char* kKeyFileVar = "SOPS_AGE_KEY_FILE";

struct SopsUnit {
  SopsUnit() : tree("sops-builtin"), key(st::NewAgeKey()) {
    keyFile = tree.path("keys/keys.txt");
    tree.write("keys/keys.txt", key.identity + "\n");
    ctx = NewParsingContext(testing::quietLogger());
    ctx->CopperwickConfigPath = tree.path("unit/copperwick.hcl");
    ctx->WorkingDir = tree.path("unit");
    ctx->Env[kKeyFileVar] = keyFile;
    logger = cwlog::New({cwlog::WithOutput([this](std::string_view b) {
                           log.append(b);
                           return Error();
                         }),
                         cwlog::WithLevel(cwlog::Level::Debug)});
  }

  // Writes an encrypted file for `data` at unit/<name>.
  void Encrypted(const std::string& name, const std::string& format, st::Json data, st::Json extra = {}) {
    st::Json req = {{"format", format}, {"data", std::move(data)}, {"age", {key.recipient}}};
    for (const auto& [k, v] : extra.items()) req[k] = v;
    tree.write("unit/" + name, st::EncryptedFile(req));
  }

  std::pair<std::string, Error> Call(const std::vector<std::string>& args) {
    return SopsDecryptFile(call, *ctx, logger, args);
  }

  testing::TempTree tree;
  st::AgeKey key;
  std::string keyFile;
  ParsingContextPtr ctx;
  CallContext call;
  cwlog::Logger logger;
  std::string log;
};

TEST(SopsDecryptFile, FormatFollowsTheExtension) {
  const std::pair<const char*, sops::Format> cases[] = {
      {"secrets.yaml", sops::Format::Yaml}, {"a/b.yml", sops::Format::Yaml},     {"s.json", sops::Format::Json},
      {".env", sops::Format::Dotenv},       {"prod.env", sops::Format::Dotenv},  {"s.ini", sops::Format::Ini},
      {"secrets.txt", sops::Format::Binary}, {"noext", sops::Format::Binary},    {"S.YAML", sops::Format::Binary},
      {"dir.yaml/file", sops::Format::Binary},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(SopsFormatForPath(path), format) << path;
}

TEST(SopsDecryptFile, DecryptsWithTheContextsEnvironmentAndRestoresTheProcesss) {
  ASSERT_FALSE(platform::LookupEnv(kKeyFileVar)) << "the test process must not carry " << kKeyFileVar;
  SopsUnit u;
  u.Encrypted("secrets.yaml", "yaml", st::Json{{"password", "hunter2"}});
  u.ctx->Env["CW_SOPS_TEST_ALREADY_SET"] = "from context";
  ASSERT_FALSE(platform::SetEnv("CW_SOPS_TEST_ALREADY_SET", "from process"));

  auto [plain, err] = u.Call({"secrets.yaml"});
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(plain, "password: hunter2\n");
  // Only what the decryption added is taken away again.
  EXPECT_FALSE(platform::LookupEnv(kKeyFileVar));
  EXPECT_EQ(platform::LookupEnv("CW_SOPS_TEST_ALREADY_SET").value_or(""), "from process");
  platform::UnsetEnv("CW_SOPS_TEST_ALREADY_SET");

  // Relative and absolute spellings of one file are recorded once, absolute.
  u.Call({u.tree.path("unit/secrets.yaml")});
  EXPECT_EQ(*u.ctx->FilesRead, std::vector<std::string>{u.tree.path("unit/secrets.yaml")});
  EXPECT_NE(u.log.find("sops decrypt: cache miss, acquiring lock for " + u.tree.path("unit/secrets.yaml") +
                       " (format=yaml)"),
            std::string::npos)
      << u.log;
  EXPECT_NE(u.log.find("sops decrypt: decrypting "), std::string::npos);
  EXPECT_EQ(u.log.find("hunter2"), std::string::npos);
}

TEST(SopsDecryptFile, RunCacheDecryptsEachFileOnceWhileTheServerDecryptsEveryTime) {
  SopsUnit u;
  u.Encrypted("s.json", "json", st::Json{{"k", "v"}});
  const std::string want = "{\n\t\"k\": \"v\"\n}";

  // No caches in the call context (the language server): the file is read
  // every time, so a deleted file fails.
  EXPECT_EQ(u.Call({"s.json"}).first, want);
  std::filesystem::copy_file(u.tree.path("unit/s.json"), u.tree.path("unit/s.json.bak"));
  std::filesystem::remove(u.tree.path("unit/s.json"));
  EXPECT_TRUE(u.Call({"s.json"}).second);

  std::filesystem::rename(u.tree.path("unit/s.json.bak"), u.tree.path("unit/s.json"));
  u.call.caches = std::make_shared<RunCaches>();
  EXPECT_EQ(u.Call({"s.json"}).first, want);
  std::filesystem::remove(u.tree.path("unit/s.json"));
  auto [cached, err] = u.Call({"s.json"});
  EXPECT_FALSE(err) << err.Message();
  EXPECT_EQ(cached, want);
  EXPECT_NE(u.log.find("sops decrypt: cache hit for " + u.tree.path("unit/s.json") + " (len=" +
                       std::to_string(want.size()) + ")"),
            std::string::npos)
      << u.log;
}

// Evaluations that run at once, each with its own key file in its context's
// environment map: the environment lock keeps one evaluation from seeing
// (and leaving unset) the other's key file, and the process is left as found.
TEST(SopsDecryptFile, ConcurrentEvaluationsEachSeeOnlyTheirOwnEnvironment) {
  ASSERT_FALSE(platform::LookupEnv(kKeyFileVar));
  constexpr int kUnits = 4;
  constexpr int kRounds = 5;
  std::vector<std::unique_ptr<SopsUnit>> units;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(std::make_unique<SopsUnit>());
    units.back()->Encrypted("s.json", "json", st::Json{{"unit", i}});
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kUnits; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        auto [plain, err] = units[i]->Call({"s.json"});
        if (err || plain != "{\n\t\"unit\": " + std::to_string(i) + "\n}") ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(platform::LookupEnv(kKeyFileVar));
}

TEST(SopsDecryptFile, FailuresAreValuesWithTheirMessages) {
  SopsUnit u;
  u.Encrypted("bytes.bin", "binary", "", st::Json{{"data_base64", "/w=="}});  // one byte 0xff
  u.Encrypted("other.json", "json", st::Json{{"k", "v"}});
  // A file for somebody else's key.
  const st::AgeKey stranger = st::NewAgeKey();
  u.tree.write("unit/foreign.json",
               st::EncryptedFile({{"format", "json"}, {"data", {{"k", "v"}}}, {"age", {stranger.recipient}}}));

  auto [a, tooMany] = u.Call({"a", "b"});
  EXPECT_EQ(tooMany.Message(), Error::Make<WrongNumberOfParamsError>("sops_decrypt_file", "1", 2).Message());

  auto [b, notText] = u.Call({"bytes.bin"});
  ASSERT_TRUE(notText.Is<InvalidSopsFormatError>()) << notText.Message();
  EXPECT_EQ(notText.Message(), "File " + u.tree.path("unit/bytes.bin") +
                                   " is not a valid format or encoding. Copperwick will only decrypt yaml or json "
                                   "files in UTF-8 encoding.");

  // A data-key failure lists each key group's reason.
  auto [c, noKey] = u.Call({"foreign.json"});
  ASSERT_NE(noKey.detail()->Members(), nullptr) << noKey.Message();
  ASSERT_EQ(noKey.detail()->Members()->size(), 1u);
  EXPECT_NE(noKey.Message().find("age recipient " + stranger.recipient), std::string::npos) << noKey.Message();

  // Any other failure is the list's only entry.
  auto [d, missing] = u.Call({"missing.yaml"});
  ASSERT_NE(missing.detail()->Members(), nullptr);
  EXPECT_NE(missing.Message().find("no such file or directory"), std::string::npos) << missing.Message();

  // The environment is restored after a failure too.
  EXPECT_FALSE(platform::LookupEnv(kKeyFileVar));
}

TEST(SopsDecryptFile, IsABuiltinOfTheEvaluationContext) {
  SopsUnit u;
  u.Encrypted("s.env", "dotenv", st::Json::parse(R"([["A", "1"]])"));
  auto out = testing::evalWith(*u.ctx, R"(sops_decrypt_file("s.env"))");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.value.AsString(), "A=1\n");
  EXPECT_NE(testing::evalWith(*u.ctx, "sops_decrypt_file()").error.find("Expected 1 params for function sops_decrypt_file, but got 0"),
            std::string::npos);
}

}  // namespace
}  // namespace cw::config
