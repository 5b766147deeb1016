// Decrypting generated files: every format's plaintext, the encryption rules, and the tampering that must be refused.
#include "sops/decrypt.h"

#include <gtest/gtest.h>

#include "sops/formats.h"
#include "sops/encrypted_files.h"

namespace cw::sops {
namespace {

using testing::EncryptedFile;
using testing::Json;
using testing::WithEnv;

// A function-local static creates one key on first use and shares it across all tests in the
// process, so every generated file and every KeyOptions use the same key.
const testing::AgeKey& Key() {
  static const testing::AgeKey key = testing::NewAgeKey();
  return key;
}

// The identity is passed through the SOPS_AGE_KEY variable via WithEnv.
DecryptOptions KeyOptions() { return WithEnv({{"SOPS_AGE_KEY", Key().identity}}); }

// A generator request with the format name, the data, and the shared key's recipient as the only
// age recipient.
Json Request(const std::string& format, Json data) {
  return Json{{"format", format}, {"data", std::move(data)}, {"age", Json::array({Key().recipient})}};
}

// A failure is reported without stopping the test; the returned plaintext then fails the
// comparison that follows.
std::string MustDecrypt(const std::string& file, Format format, const DecryptOptions& options = KeyOptions()) {
  auto [plain, err] = Decrypt(file, format, options);
  EXPECT_FALSE(err) << err.Message();
  return plain;
}

struct FormatCase {
  const char* name;
  Format format;
  Json data;
  std::string plaintext;
};

TEST(SopsDecrypt, EachFormatGivesItsPlaintextWithTypesAndOrderKept) {
  // YAML indents maps by four spaces, does not indent list items, quotes "01234" and "" so they
  // stay strings, and writes the multi-line value as a block literal. JSON indents with tabs and
  // keeps b before a. Dotenv writes "#" pairs as comments and a newline as \n. INI writes "#"
  // entries as "; " lines, puts a blank line between sections and keeps "=" inside values. Binary
  // returns the bytes unchanged.
  const FormatCase cases[] = {
      {"yaml", Format::Yaml,
       Json::parse(R"({"db": {"user": "admin", "port": 5432, "ratio": 1.5, "on": true, "tags": ["a", "b"]},
                       "zip": "01234", "empty": "", "multi": "one\ntwo\n"})"),
       "db:\n    user: admin\n    port: 5432\n    ratio: 1.5\n    on: true\n    tags:\n    - a\n    - b\n"
       "zip: \"01234\"\nempty: \"\"\nmulti: |\n    one\n    two\n"},
      {"json", Format::Json, Json::parse(R"({"b": {"n": [1, 2.25, "x", false]}, "a": null, "s": "\u00e9"})"),
       "{\n\t\"b\": {\n\t\t\"n\": [\n\t\t\t1,\n\t\t\t2.25,\n\t\t\t\"x\",\n\t\t\tfalse\n\t\t]\n\t},\n\t\"a\": null,\n"
       "\t\"s\": \"\u00e9\"\n}"},
      {"dotenv", Format::Dotenv, Json::parse(R"([["#", " a comment"], ["A", "1"], ["B", "two\nlines"], ["C", ""]])"),
       "# a comment\nA=1\nB=two\\nlines\nC=\n"},
      {"ini", Format::Ini, Json::parse(R"({"s1": [["k", "v"], ["#", "note"]], "s2": [["x", "y = z"]]})"),
       "[s1]\nk = v\n; note\n\n[s2]\nx = y = z\n"},
      {"binary", Format::Binary, "raw bytes\nof a file\n", "raw bytes\nof a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = EncryptedFile(Request(c.name, c.data));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(MustDecrypt(file, c.format), c.plaintext);
  }
}

TEST(SopsDecrypt, SeveralYamlDocumentsShareOneMac) {
  // The generator writes one document; a second one written by hand
  // without metadata is a change the MAC must notice.
  const std::string file = EncryptedFile(Request("yaml", Json::parse(R"({"a": "1"})")));
  EXPECT_EQ(MustDecrypt(file, Format::Yaml), "a: \"1\"\n");
  // A second YAML document appended without metadata changes what the MAC covers, so decryption
  // fails.
  auto [plain, err] = Decrypt(file + "---\nb_unencrypted: plain\n", Format::Yaml, KeyOptions());
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("Failed to verify data integrity"), std::string::npos) << err.Message();
}

struct RulesCase {
  const char* name;
  Json rules;
  std::string clearInFile;  // a value that must stay readable in the encrypted file
};

TEST(SopsDecrypt, EncryptionRulesDecideWhichValuesAreEncrypted) {
  const Json data = Json::parse(R"({"name_unencrypted": "visible", "secret_enc": "hidden", "data": {"x": "inner"}})");
  // With no rules, the _unencrypted suffix keeps "visible" clear. encrypted_suffix encrypts only
  // keys ending in _enc, so "inner" stays clear. The regex encrypts only data and secret_enc,
  // leaving "visible" clear, and mac_only_encrypted still leaves it clear. Decryption gives the
  // same plaintext in every case.
  const RulesCase cases[] = {
      {"unencrypted suffix", Json::object(), "visible"},
      {"encrypted suffix", Json{{"encrypted_suffix", "_enc"}}, "inner"},
      {"encrypted regex", Json{{"encrypted_regex", "^(data|secret_enc)$"}}, "visible"},
      {"mac over encrypted values only", Json{{"mac_only_encrypted", true}}, "visible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json req = Request("yaml", data);
    // Rule fields are merged into the request as top-level fields.
    for (const auto& [k, v] : c.rules.items()) req[k] = v;
    const std::string file = EncryptedFile(req);
    EXPECT_NE(file.find(c.clearInFile), std::string::npos);
    EXPECT_EQ(MustDecrypt(file, Format::Yaml), "name_unencrypted: visible\nsecret_enc: hidden\ndata:\n    x: inner\n");
  }
}

// Replaces only the first match and returns the text unchanged when there is none.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text between "key: " and the line's end.
std::string valueOf(const std::string& file, const std::string& key) {
  size_t at = file.find(key + ": ");
  if (at == std::string::npos) return "";
  at += key.size() + 2;
  // On a last line with no line feed, find gives npos and substr takes the rest of the file.
  return file.substr(at, file.find('\n', at) - at);
}

TEST(SopsDecrypt, TamperedFilesAreRefusedWithoutShowingPlaintext) {
  const std::string file = EncryptedFile(
      Request("yaml", Json::parse(R"({"user": "admin", "password": "hunter2", "note_unencrypted": "clear"})")));
  ASSERT_FALSE(file.empty());
  // Both encrypted values are read as they appear in the file, so a case can put one ciphertext
  // under the other key.
  const std::string user = valueOf(file, "user"), password = valueOf(file, "password");
  struct Case {
    const char* name;
    std::string file;
    std::string error;
  };
  // Changing a clear value or removing a value passes per-value decryption but fails the MAC.
  // Changing the last-modified time breaks decryption of the stored MAC. Cutting at "sops:" drops
  // the metadata, and "a: [" is not YAML.
  const Case cases[] = {
      // Moving a value under another key changes its additional data.
      {"value moved to another key", replaceFirst(file, "user: " + user, "user: " + password),
       "Could not decrypt value"},
      {"changed ciphertext", replaceFirst(file, "data:", "data:AAAA"), "Could not decrypt value"},
      {"changed clear value", replaceFirst(file, "note_unencrypted: clear", "note_unencrypted: other"),
       "Failed to verify data integrity"},
      {"removed value", replaceFirst(file, "user: " + user + "\n", ""), "Failed to verify data integrity"},
      {"other last-modified time", replaceFirst(file, "2024-05-01T10:00:00Z", "2024-05-01T10:00:01Z"),
       "Failed to decrypt original mac"},
      {"no metadata", file.substr(0, file.find("sops:")), "sops metadata not found"},
      {"not yaml", "a: [", "Error unmarshalling file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [plain, err] = Decrypt(c.file, Format::Yaml, KeyOptions());
    ASSERT_TRUE(err);
    EXPECT_NE(err.Message().find(c.error), std::string::npos) << err.Message();
    // No error message may echo the secret value, and no plaintext is returned on failure.
    EXPECT_EQ(err.Message().find("hunter2"), std::string::npos);
    EXPECT_TRUE(plain.empty());
  }

  // The wrong_mac flag asks the generator for a file whose MAC does not match its values.
  Json wrongMac = Request("yaml", Json::parse(R"({"a": "hunter2"})"));
  wrongMac["wrong_mac"] = true;
  auto [plain, err] = Decrypt(EncryptedFile(wrongMac), Format::Yaml, KeyOptions());
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("Failed to verify data integrity"), std::string::npos) << err.Message();
}

TEST(SopsDecrypt, AnotherUsersKeyFailsEveryGroupWithItsReason) {
  const std::string file = EncryptedFile(Request("json", Json::parse(R"({"a": "b"})")));
  const testing::AgeKey other = testing::NewAgeKey();
  // Only the other key is available, so no group yields the data key.
  auto [plain, err] = Decrypt(file, Format::Json, WithEnv({{"SOPS_AGE_KEY", other.identity}}));
  const auto* dataKey = err.As<GetDataKeyError>();
  ASSERT_NE(dataKey, nullptr) << err.Message();
  // The single group's reason must name the recipient that was tried and say that no identity
  // matched it.
  EXPECT_EQ(err.Message(), "Error getting data key: 0 successful groups required, got 0");
  ASSERT_EQ(dataKey->GroupResults.size(), 1u);
  const std::string why = dataKey->GroupResults[0].Message();
  EXPECT_NE(why.find(Key().recipient), std::string::npos) << why;
  EXPECT_NE(why.find("no identity matched any of the recipients"), std::string::npos) << why;
}

TEST(SopsDecrypt, EveryPrefixOfAFileIsRefusedWithoutCrashing) {
  // Cutting a file anywhere leaves a document that is malformed, lacks
  // metadata or a key, or no longer matches its MAC. Only a cut inside
  // metadata the MAC does not cover (the writer's version, a rule that
  // matches no key) may still decrypt, and then to the whole plaintext.
  const std::pair<const char*, Format> formats[] = {
      {"yaml", Format::Yaml}, {"json", Format::Json}, {"dotenv", Format::Dotenv}, {"ini", Format::Ini}};
  for (const auto& [name, format] : formats) {
    SCOPED_TRACE(name);
    Json data = std::string(name) == "dotenv" ? Json::parse(R"([["A", "x"], ["B", "y"]])")
                : std::string(name) == "ini"  ? Json::parse(R"({"s": [["A", "x"], ["B", "y"]]})")
                                              : Json::parse(R"({"A": "x", "B": ["y", 2]})");
    const std::string file = EncryptedFile(Request(name, data));
    ASSERT_FALSE(file.empty());
    const std::string whole = MustDecrypt(file, format);
    // Every third length below the full size is tried, starting from the empty file; the full file
    // is left out.
    for (size_t len = 0; len + 1 < file.size(); len += 3) {
      auto [plain, err] = Decrypt(std::string_view(file).substr(0, len), format, KeyOptions());
      // A prefix that does decrypt must give the whole plaintext, never a partial one.
      if (!err) {
        EXPECT_EQ(plain, whole) << len;
      }
    }
  }
}

TEST(SopsDecrypt, FormatNamesAndFileErrors) {
  // Each name parses and FormatName gives it back unchanged; "toml" is not a format.
  for (const char* name : {"binary", "dotenv", "ini", "json", "yaml"}) {
    auto f = ParseFormat(name);
    ASSERT_TRUE(f.has_value()) << name;
    EXPECT_EQ(FormatName(*f), name);
  }
  EXPECT_FALSE(ParseFormat("toml").has_value());
  // A missing file's error carries the operating system's message.
  auto [plain, err] = DecryptFile("/nonexistent/secrets.yaml", Format::Yaml, KeyOptions());
  EXPECT_NE(err.Message().find("no such file or directory"), std::string::npos) << err.Message();
}

TEST(SopsDecrypt, LineFormatsRefuseMalformedLines) {
  // A dotenv line without "=", an unclosed INI section header and an unclosed triple-quoted INI
  // value are each errors.
  EXPECT_TRUE(ParseDotenv("A=1\nno equals sign\nsops_mac=x\n").second);
  EXPECT_TRUE(ParseIni("[s\nk = v\n").second);
  EXPECT_TRUE(ParseIni("[sops]\nk = \"\"\"open\n").second);
}

}  // namespace
}  // namespace cw::sops
