// The age format on its own: identities against age-keygen's recipients, armored and binary files from the age program, malformed headers.
#include "sops/age.h"

#include <gtest/gtest.h>

#include "sops/encrypted_files.h"

namespace cw::sops {
namespace {

// Parses the key's identity text and returns the first identity, or "" when none parses. A parse
// error fails the test without stopping it.
std::string Scalar(const testing::AgeKey& key) {
  auto [ids, err] = ParseAgeIdentities(key.identity);
  EXPECT_FALSE(err) << err.Message();
  return ids.empty() ? "" : ids.front();
}

TEST(Age, IdentityGivesTheRecipientAgeKeygenPrinted) {
  const testing::AgeKey key = testing::NewAgeKey();
  ASSERT_FALSE(key.recipient.empty());
  // The recipient derived from the parsed identity must equal what age-keygen printed. Re-encoding
  // the Bech32 data under the "age" prefix must reproduce that string.
  EXPECT_EQ(AgeRecipient(Scalar(key)), key.recipient);
  auto [hrp, data] = Bech32Decode(key.recipient);
  EXPECT_EQ(hrp, "age");
  EXPECT_EQ(Bech32Encode(hrp, data), key.recipient);
}

TEST(Age, DecryptsWhatTheAgeProgramWrote) {
  const testing::AgeKey key = testing::NewAgeKey(), other = testing::NewAgeKey();
  testing::TempDir dir;
  // A payload over one 64 KiB chunk, so the chunk counter is exercised.
  std::string secret(70000, 'x');
  // The 70003 bytes exceed one 65536-byte chunk.
  secret += "end";
  const std::string input = dir.Write("in", secret);
  for (bool armor : {true, false}) {
    SCOPED_TRACE(armor ? "armored" : "binary");
    // The key's recipient is listed second, so decryption must find the matching stanza rather
    // than use the first one.
    const std::string file = testing::RunCapture(std::string("age ") + (armor ? "-a " : "") + "-r " + other.recipient +
                                                 " -r " + key.recipient + " < '" + input + "'");
    auto [plain, err] = AgeDecrypt(file, AgeIdentities{{Scalar(key)}, {}});
    EXPECT_FALSE(err) << err.Message();
    EXPECT_EQ(plain, secret);
    // Cutting 40 characters from the armored text or 5 bytes from the binary file must make
    // decryption fail rather than return a shorter plaintext.
    std::string cut = file.substr(0, file.size() - (armor ? 40 : 5));
    EXPECT_TRUE(AgeDecrypt(cut, AgeIdentities{{Scalar(key)}, {}}).second);
  }
}

TEST(Age, MalformedFilesAreErrors) {
  const testing::AgeKey key = testing::NewAgeKey();
  const AgeIdentities ids{{Scalar(key)}, {}};
  const std::string intro = "age-encryption.org/v1\n";
  struct Case {
    const char* name;
    std::string file;
    std::string error;
  };
  // A stanza body line of 65 characters is one over 64. A scrypt stanza must be the only one, and
  // a work factor of 40 is refused. An X25519 stanza that no identity opens ends in "no identity
  // matched".
  const Case cases[] = {
      {"other version", "age-encryption.org/v2\n", "unknown format version"},
      {"no end of header", intro + "-> X25519 abc\n", "malformed header"},
      {"body line too long", intro + "-> X25519 abc\n" + std::string(65, 'A') + "\n--- x\n", "bad stanza body"},
      {"scrypt next to another recipient",
       intro + "-> scrypt AAAAAAAAAAAAAAAAAAAAAA 10\n\n-> X25519 abc\n\n--- " + std::string(43, 'A') + "\n",
       "only one"},
      {"scrypt work factor too large",
       intro + "-> scrypt AAAAAAAAAAAAAAAAAAAAAA 40\n" + std::string(43, 'A') + "\n--- " + std::string(43, 'A') + "\n",
       "work factor too large"},
      {"no matching stanza", intro + "-> X25519 abc\n\n--- " + std::string(43, 'A') + "\n", "no identity matched"},
      {"broken armor", "-----BEGIN AGE ENCRYPTED FILE-----\n!!!\n-----END AGE ENCRYPTED FILE-----\n", "armor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a passphrase as well as the X25519 identity.
    AgeIdentities withPass = ids;
    withPass.passphrases = {"p"};
    auto [plain, err] = AgeDecrypt(c.file, withPass);
    ASSERT_TRUE(err);
    EXPECT_NE(err.Message().find(c.error), std::string::npos) << err.Message();
  }
}

}  // namespace
}  // namespace cw::sops
