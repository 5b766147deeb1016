// Messages of the client's error records.
#include "aws/errors.h"

namespace cw::aws {

// For example, service "kms", operation "Decrypt", code "AccessDeniedException", an empty message
// and status 400 give "kms Decrypt: AccessDeniedException (HTTP 400)".
std::string ServiceError::Message() const {
  std::string text = Service + " " + Operation + ": " + Code;
  if (!ServiceMessage.empty()) text += ": " + ServiceMessage;
  return text + " (HTTP " + std::to_string(Status) + ")";
}

std::string CallError::Message() const {
  std::string text = service_ + " " + operation_;
  if (!reason_.empty()) text += ": " + reason_;
  // The cause's own message is appended, so nested errors chain into one line, such as "sts
  // AssumeRole: could not connect to <url>: ...".
  if (cause_) text += ": " + cause_.Message();
  return text;
}

std::string ConfigError::Message() const {
  std::string text = "aws configuration: " + reason_;
  // Causes chain here as they do for CallError, for example a file read failure behind "cannot
  // read shared config file".
  if (cause_) text += ": " + cause_.Message();
  return text;
}

}  // namespace cw::aws
