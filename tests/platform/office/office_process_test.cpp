// The office's child process: one that ends on its own is reaped at once, not left a zombie.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/office/office_process.h"

namespace wexolt::platform::office {
namespace {

// Whether the process still has an entry: running, or ended and not yet reaped.
bool HasProcessEntry(pid_t pid) {
  return std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(OfficeProcess, OneThatEndsOnItsOwnIsReapedWhileItsObjectLivesOnAndOneRunningIsLeftAlone) {
  std::optional<OfficeProcess> ending = OfficeProcess::Start({"/bin/sh", "-c", "exit 3"}, {});
  std::optional<OfficeProcess> running = OfficeProcess::Start({"/bin/sleep", "30"}, {});
  ASSERT_TRUE(ending && running);
  const pid_t pid = ending->Pid();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (HasProcessEntry(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(HasProcessEntry(pid)) << "still a zombie";
  EXPECT_EQ(ending->ExitStatus(), 3);

  EXPECT_TRUE(HasProcessEntry(running->Pid()));
  EXPECT_EQ(running->ExitStatus(), std::nullopt);
}

}  // namespace
}  // namespace wexolt::platform::office
