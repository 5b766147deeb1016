// The process environment facade: set, look up and unset, names it refuses, and the change lock shared by all callers.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace cw::platform {
namespace {

// SetEnv and UnsetEnv return something that tests false on success and true when refused, so
// EXPECT_FALSE here means the call worked. A variable set to "" looks up as an engaged optional
// holding "", which stays distinct from the nullopt of an unset one.
TEST(Environment, SetLookUpAndUnsetKeepEmptyApartFromUnset) {
  const std::string name = "CW_PLATFORM_ENV_TEST";
  // This is an ASSERT because a variable already present under this name would make every later
  // check meaningless.
  ASSERT_FALSE(LookupEnv(name));
  EXPECT_FALSE(SetEnv(name, ""));
  EXPECT_EQ(LookupEnv(name), std::optional<std::string>(""));
  EXPECT_FALSE(SetEnv(name, "a=b c"));
  EXPECT_EQ(LookupEnv(name), std::optional<std::string>("a=b c"));
  EXPECT_FALSE(UnsetEnv(name));
  EXPECT_FALSE(LookupEnv(name));
  EXPECT_FALSE(UnsetEnv(name)) << "removing a variable that is not set is no error";
}

TEST(Environment, EntriesFollowChanges) {
  const std::string name = "CW_PLATFORM_ENV_ENTRIES";
  // Each call re-reads the whole environment, so every check sees the state after the preceding
  // change. An entry is "NAME=value" with the value kept whole: "x=y" appears as
  // "CW_PLATFORM_ENV_ENTRIES=x=y".
  auto count = [](const std::string& entry) {
    std::vector<std::string> all = EnvironmentEntries();
    return std::count(all.begin(), all.end(), entry);
  };
  ASSERT_FALSE(SetEnv(name, "x=y"));
  EXPECT_EQ(count(name + "=x=y"), 1);
  ASSERT_FALSE(SetEnv(name, ""));
  EXPECT_EQ(count(name + "="), 1);
  EXPECT_EQ(count(name + "=x=y"), 0);
  ASSERT_FALSE(UnsetEnv(name));
  EXPECT_EQ(count(name + "="), 0);
}

TEST(Environment, NamesThatCannotBeVariablesAreRefused) {
  // An empty name and a name containing '=' are refused by both set and unset, and looking either
  // up finds nothing.
  for (const char* bad : {"", "A=B"}) {
    EXPECT_TRUE(SetEnv(bad, "x")) << bad;
    EXPECT_TRUE(UnsetEnv(bad)) << bad;
    EXPECT_FALSE(LookupEnv(bad)) << bad;
  }
}

TEST(Environment, ConcurrentChangesUnderTheLockNeverSeeEachOthersVariables) {
  std::vector<std::thread> threads;
  std::atomic<int> leaks{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &leaks] {
      const std::string mine = "CW_PLATFORM_ENV_T" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        // The lock is held across the look, the set and the unset, so another thread's variable
        // can exist only while that thread holds the lock. Any count in leaks means the changes
        // were not serialized.
        std::lock_guard lock(EnvironmentChangeLock());
        for (int o = 0; o < 4; ++o) {
          if (o != t && LookupEnv("CW_PLATFORM_ENV_T" + std::to_string(o))) ++leaks;
        }
        SetEnv(mine, std::to_string(i));
        UnsetEnv(mine);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(leaks.load(), 0);
}

}  // namespace
}  // namespace cw::platform
