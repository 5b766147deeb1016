// Starts the local fake of STS, IAM and KMS (fake_aws.py) for one test and stops it afterwards.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <map>
#include <string>

#include "aws/http.h"

namespace cw::aws::testing {

// The keys the fake knows (see USERS in fake_aws.py).
inline constexpr const char* kDevKeyId = "AKIDEXAMPLE";
inline constexpr const char* kDevSecret = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
inline constexpr const char* kDevAccount = "123456789012";
inline constexpr const char* kNoAliasKeyId = "AKIDNOALIAS";
inline constexpr const char* kNoAliasSecret = "noAliasSecretKey0000000000000000000000000";
inline constexpr const char* kSlowKeyId = "AKIDSLOW";
inline constexpr const char* kSlowSecret = "slowSecretKey000000000000000000000000000";
inline constexpr const char* kValidWebToken = "valid-web-identity-token";
// The region the fake expects STS requests to be signed for.
inline constexpr const char* kFakeRegion = "eu-central-1";

class FakeAws {
 public:
  FakeAws() {
    std::string command = "exec python3 " CW_SOURCE_DIR "/tests/aws/fake_aws.py --region " +
                          std::string(kFakeRegion);
    pipe_ = popen(command.c_str(), "r");
    if (pipe_ == nullptr) return;
    char line[128] = {0};
    if (std::fgets(line, sizeof line, pipe_) == nullptr) return;
    int port = 0;
    long pid = 0;
    if (std::sscanf(line, "PORT %d PID %ld", &port, &pid) == 2) {
      port_ = port;
      pid_ = static_cast<pid_t>(pid);
    }
  }
  ~FakeAws() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pipe_ != nullptr) pclose(pipe_);
  }
  FakeAws(const FakeAws&) = delete;
  FakeAws& operator=(const FakeAws&) = delete;

  bool Started() const { return port_ > 0; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Variables that send every service to the fake and sign with the given
  // keys, in the fake's region, with no shared files.
  std::map<std::string, std::string> Env(const std::string& keyId = kDevKeyId,
                                         const std::string& secret = kDevSecret) const {
    return {{"AWS_ENDPOINT_URL", Url()},
            {"AWS_ACCESS_KEY_ID", keyId},
            {"AWS_SECRET_ACCESS_KEY", secret},
            {"AWS_REGION", kFakeRegion},
            {"AWS_CONFIG_FILE", "/nonexistent/aws-config"},
            {"AWS_SHARED_CREDENTIALS_FILE", "/nonexistent/aws-credentials"}};
  }

  // The requests whose signature the fake accepted, in order, as a JSON
  // list of {service, action, key, region}.
  std::string Requests() const {
    HttpRequest request;
    request.Method = "GET";
    request.Url = Url() + "/__requests";
    auto [response, err] = SendHttp(request);
    return err ? "" : response.Body;
  }

 private:
  FILE* pipe_ = nullptr;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace cw::aws::testing
