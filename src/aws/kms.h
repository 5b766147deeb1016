// The Key Management Service: decrypting a data key.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "aws/client_config.h"
#include "support/error.h"

namespace cw::aws {

// Decrypts `ciphertext` (raw bytes, not base64) with the key `keyArn` under
// `encryptionContext` and returns the plaintext bytes. The call goes to the
// region named in the key's ARN when it names one, else to the
// configuration's. The plaintext never appears in an error; a service
// refusal is a ServiceError (InvalidCiphertextException, IncorrectKeyException,
// AccessDeniedException, ...).
std::pair<std::string, Error> KmsDecrypt(const ClientConfig& config, const std::string& keyArn,
                                         const std::string& ciphertext,
                                         const std::map<std::string, std::string>& encryptionContext);

// The same, configured as LoadConfig does from the process environment
// alone (the caller has put any variables of its own there), and acting as
// `roleArn` when it is not empty (a key's own role). Configuration failures
// are returned as they are.
// A non-empty `profile` takes the place of AWS_PROFILE.
std::pair<std::string, Error> KmsDecrypt(const std::string& keyArn, const std::string& ciphertext,
                                         const std::map<std::string, std::string>& encryptionContext,
                                         const std::string& roleArn = "", const std::string& profile = "");

// The region part of an ARN ("arn:aws:kms:eu-west-1:111122223333:key/..."
// gives "eu-west-1"); empty when the text is not an ARN or names none.
std::string RegionOfArn(const std::string& arn);

}  // namespace cw::aws
