// End-to-end: a local decrypted from an encrypted file shows on hover, with the age key file named in the server's environment.
#include <gtest/gtest.h>

#include <string>

#include "sops/encrypted_files.h"
#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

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

class SopsTranscript : public Transcript {
 protected:
  // Start::ByTest leaves the server unstarted, because open() gives it its own environment.
  SopsTranscript() : Transcript("cw_e2e_sops", Start::ByTest) {}
  void SetUp() override {
    Transcript::SetUp();
    // Each test gets a fresh age key, and only its identity goes into keys.txt, the file open()
    // names to the server.
    key_ = st::NewAgeKey();
    write("keys.txt", key_.identity + "\n");
    uri_ = uriOf(write("unit/copperwick.hcl", kUnit));
  }

  // The plaintext holds db.password and db.port; kUnit reads db.password through jsondecode, so
  // only that value can show on hover.
  void writeSecrets(const std::string& recipient) {
    st::Json req = {{"format", "json"},
                    {"data", {{"db", {{"password", "hunter2"}, {"port", 5432}}}}},
                    {"age", {recipient}}};
    write("unit/secrets.json", st::EncryptedFile(req));
  }

  // Starts the server with the key file in its environment and opens the unit.
  Json open() {
    ServerOptions options;
    // Alongside the key file, SOPS_AGE_KEY is given nullopt and XDG_CONFIG_HOME names a folder
    // under the tree that is never created.
    options.env["SOPS_AGE_KEY_FILE"] = (root_ / "keys.txt").string();
    options.env["SOPS_AGE_KEY"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = (root_ / "no-config").string();
    EXPECT_TRUE(startServer(options));
    return publish(uri_, kUnit, 1);
  }

  // Stops the server and returns its log.
  std::string stop() {
    // The log is read only after the server has exited, so it holds every record that was written.
    stopServer();
    return serverLog();
  }

  std::string uri_;
  st::AgeKey key_;
};

TEST_F(SopsTranscript, DecryptedValueShowsOnHover) {
  writeSecrets(key_.recipient);
  EXPECT_EQ(open(), Json::array());
  EXPECT_EQ(hover(uri_, 6, 18).dump(), R"({"kind":"markdown","value":"```hcl\npassword = \"hunter2\"\n```"})");
  const std::string log = stop();
  EXPECT_NE(log.find("sops decrypt: decrypting " + (root_ / "unit" / "secrets.json").string()), std::string::npos)
      << log;
}

TEST_F(SopsTranscript, FileForAnotherKeyIsADiagnosticNamingTheRecipient) {
  // The secrets are encrypted for a key other than the one whose identity is in keys.txt.
  const st::AgeKey stranger = st::NewAgeKey();
  writeSecrets(stranger.recipient);
  Json diags = open();
  ASSERT_FALSE(diags.empty());
  const std::string message = diags[0]["message"];
  EXPECT_NE(message.find("sops_decrypt_file"), std::string::npos) << message;
  EXPECT_NE(message.find(stranger.recipient), std::string::npos) << message;
  // With the decryption failed, hover still answers, but with an empty kind and value.
  EXPECT_EQ(hover(uri_, 6, 18).dump(), R"({"kind":"","value":""})");
  stop();
}

}  // namespace
}  // namespace cw::e2e
