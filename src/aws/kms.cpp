// KMS Decrypt over the JSON 1.1 protocol.
#include "aws/kms.h"

#include "aws/config_loader.h"
#include "aws/crypto.h"
#include "aws/errors.h"
#include "aws/service_call.h"

namespace cw::aws {

// For example, "arn:aws:kms:eu-west-1:111122223333:key/abc": the loop steps past three colons to
// reach "eu-west-1", and the next colon ends it. "arn:aws:iam::1:role/x" gives empty text, as does
// text with no fourth colon.
std::string RegionOfArn(const std::string& arn) {
  // arn:partition:service:region:account:resource
  if (arn.rfind("arn:", 0) != 0) return "";
  size_t start = 0;
  for (int field = 0; field < 3; ++field) {
    start = arn.find(':', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  size_t end = arn.find(':', start);
  if (end == std::string::npos) return "";
  return arn.substr(start, end - start);
}

std::pair<std::string, Error> KmsDecrypt(const ClientConfig& config, const std::string& keyArn,
                                         const std::string& ciphertext,
                                         const std::map<std::string, std::string>& encryptionContext) {
  // The raw ciphertext is base64-encoded for the JSON body. KeyId and EncryptionContext are sent
  // only when given, and the context map becomes a JSON object of strings.
  nlohmann::json body = {{"CiphertextBlob", Base64Encode(ciphertext)}};
  if (!keyArn.empty()) body["KeyId"] = keyArn;
  if (!encryptionContext.empty()) body["EncryptionContext"] = encryptionContext;
  CallOptions options;
  // An empty result, for a bare key ID or an alias, leaves the configuration's region in force,
  // because send uses the configuration's region when this one is empty.
  options.Region = RegionOfArn(keyArn);
  auto [answer, err] = CallJson(config, Service::KMS, "TrentService", "Decrypt", body, options);
  if (err) return {"", err};
  auto it = answer.find("Plaintext");
  if (it == answer.end() || !it->is_string()) {
    return {"", Error::Make<CallError>("kms", "Decrypt", "answer holds no plaintext")};
  }
  // The plaintext is decoded with the strict rules, padding required. A failure reports only that
  // decoding failed, so no plaintext bytes reach the error.
  auto plaintext = Base64Decode(it->get<std::string>());
  if (!plaintext) return {"", Error::Make<CallError>("kms", "Decrypt", "plaintext in the answer is not base64")};
  return {std::move(*plaintext), Error()};
}

// The explicit map holds at most AWS_PROFILE. Every other variable falls back to the process
// environment, because the Environment is built with the default fallback.
std::pair<std::string, Error> KmsDecrypt(const std::string& keyArn, const std::string& ciphertext,
                                         const std::map<std::string, std::string>& encryptionContext,
                                         const std::string& roleArn, const std::string& profile) {
  RoleOptions role;
  role.RoleARN = roleArn;
  std::map<std::string, std::string> vars;
  if (!profile.empty()) vars["AWS_PROFILE"] = profile;
  auto [config, err] = LoadConfig(Environment(std::move(vars)), role);
  if (err) return {"", err};
  return KmsDecrypt(config, keyArn, ciphertext, encryptionContext);
}

}  // namespace cw::aws
