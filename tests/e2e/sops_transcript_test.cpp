// End-to-end: a local decrypted from an encrypted file shows on hover, with the age key file named in the server's environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lsp_client.h"
#include "sops/encrypted_files.h"

namespace cw::e2e {
namespace {

namespace fs = std::filesystem;
namespace st = cw::sops::testing;

const char* const kUnit =
    "locals {\n"
    "  secrets  = jsondecode(sops_decrypt_file(\"secrets.json\"))\n"
    "  password = local.secrets.db.password\n"
    "}\n"
    "\n"
    "inputs = {\n"
    "  password = local.password\n"
    "}\n";

class SopsTranscript : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("cw_e2e_sops_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "unit");
    key_ = st::NewAgeKey();
    std::ofstream(root_ / "keys.txt") << key_.identity << "\n";
    unit_ = (root_ / "unit" / "copperwick.hcl").string();
    std::ofstream(unit_) << kUnit;
  }
  void TearDown() override { fs::remove_all(root_); }

  void writeSecrets(const std::string& recipient) {
    st::Json req = {{"format", "json"},
                    {"data", {{"db", {{"password", "hunter2"}, {"port", 5432}}}}},
                    {"age", {recipient}}};
    std::ofstream(root_ / "unit" / "secrets.json") << st::EncryptedFile(req);
  }

  // Starts the server with the key file in its environment and opens the unit.
  Json open() {
    ServerOptions options;
    options.env["CW_LS_LOG"] = (root_ / "ls.log").string();
    options.env["CW_LS_LOG_LEVEL"] = "debug";
    options.env["SOPS_AGE_KEY_FILE"] = (root_ / "keys.txt").string();
    options.env["SOPS_AGE_KEY"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = (root_ / "no-config").string();
    EXPECT_TRUE(client_.Start(options));
    client_.Notify("textDocument/didOpen",
                   {{"textDocument", {{"uri", "file://" + unit_}, {"languageId", "hcl"}, {"version", 1},
                                      {"text", kUnit}}}});
    std::optional<Json> n = client_.ReadMessage();
    EXPECT_TRUE(n);
    return n ? (*n)["params"]["diagnostics"] : Json();
  }

  Json hover(int line, int character) {
    int64_t id = client_.Request("textDocument/hover", {{"textDocument", {{"uri", "file://" + unit_}}},
                                                        {"position", {{"line", line}, {"character", character}}}});
    std::optional<Json> r = client_.AwaitResponse(id);
    EXPECT_TRUE(r);
    return r ? (*r)["result"]["contents"] : Json();
  }

  std::string stop() {
    client_.CloseStdin();
    EXPECT_EQ(client_.Wait(), 0);
    std::ifstream in(root_ / "ls.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  std::string unit_;
  st::AgeKey key_;
  LspClient client_;
};

TEST_F(SopsTranscript, DecryptedValueShowsOnHover) {
  writeSecrets(key_.recipient);
  EXPECT_EQ(open(), Json::array());
  EXPECT_EQ(hover(6, 18).dump(), R"({"kind":"markdown","value":"```hcl\npassword = \"hunter2\"\n```"})");
  const std::string log = stop();
  EXPECT_NE(log.find("sops decrypt: decrypting " + (root_ / "unit" / "secrets.json").string()), std::string::npos)
      << log;
}

TEST_F(SopsTranscript, FileForAnotherKeyIsADiagnosticNamingTheRecipient) {
  const st::AgeKey stranger = st::NewAgeKey();
  writeSecrets(stranger.recipient);
  Json diags = open();
  ASSERT_FALSE(diags.empty());
  const std::string message = diags[0]["message"];
  EXPECT_NE(message.find("sops_decrypt_file"), std::string::npos) << message;
  EXPECT_NE(message.find(stranger.recipient), std::string::npos) << message;
  EXPECT_EQ(hover(6, 18).dump(), R"({"kind":"","value":""})");
  stop();
}

}  // namespace
}  // namespace cw::e2e
