// The office's child process: one that ends on its own is reaped at once, not left a zombie, and
// none reaches the network wherever the system allows a namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/office/office_process.h"
#include "support/denied_namespaces.h"
#include "support/loopback_server.h"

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

// The process tries to connect to the loopback server; what it could do, what it says of itself,
// and what the server saw.
struct ConnectAttempt {
  bool networkCut = false;
  std::optional<int> exitStatus;
  int connections = 0;
};

ConnectAttempt TryToConnect(const std::function<void(const std::function<void()>&)>& runner) {
  test_support::LoopbackServer server;
  ConnectAttempt attempt;
  runner([&] {
    // The process is killed when the thread that started it ends: it is waited for here.
    std::optional<OfficeProcess> process = OfficeProcess::Start(
        {"/bin/bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(server.Port())}, {});
    ASSERT_TRUE(process);
    attempt.networkCut = process->NetworkCut();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!process->ExitStatus() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    attempt.exitStatus = process->ExitStatus();
  });
  // The server counts an accepted connection within its next poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  attempt.connections = server.Connections();
  return attempt;
}

TEST(OfficeProcess, ReachesNoHostWhereANamespaceIsAllowedAndStillStartsWhereNoneIs) {
  const auto here = [](const std::function<void()>& work) { work(); };
  const struct {
    const char* name;
    std::function<void(const std::function<void()>&)> runner;
    bool cut;
  } cases[] = {
      {"as this user", here, true},
      // Denied a namespace of its own, it makes one inside a user namespace.
      {"as an unprivileged user", test_support::RunAsUnprivilegedUser, true},
      // The settings alone guard an office there; the process still runs, on the machine's
      // network, which the probe reaching the server shows.
      {"where no namespace is allowed", test_support::RunWhereNamespacesAreDenied, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectAttempt attempt = TryToConnect(c.runner);
    EXPECT_EQ(attempt.networkCut, c.cut);
    EXPECT_EQ(attempt.exitStatus, c.cut ? 1 : 0);
    EXPECT_EQ(attempt.connections, c.cut ? 0 : 1);
  }
}

}  // namespace
}  // namespace wexolt::platform::office
