#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/office/child_reaper.h"

namespace wexolt::platform::office {

// A child process in a process group of its own, so that ending it also ends whatever it
// started, and in a network namespace of its own wherever the system allows one. It is always
// reaped: soon after it exits, or when it is ended. The system kills it when the thread that
// started it ends.
class OfficeProcess {
 public:
  // Starts the program with the arguments (the program's path first); nullopt when it cannot.
  static std::optional<OfficeProcess> Start(const std::vector<std::string>& words,
                                            const std::vector<std::string>& extraEnvironment);

  OfficeProcess(OfficeProcess&& other) noexcept;
  OfficeProcess& operator=(OfficeProcess&& other) = delete;
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;
  ~OfficeProcess();

  pid_t Pid() const { return pid_; }
  // Whether it runs in a network namespace of its own, cut off from every host; where the system
  // allows none, it runs on the machine's network and only its settings keep it off.
  bool NetworkCut() const { return networkCut_; }
  // The exit status once the process has exited (-1 when a signal ended it); nullopt while it
  // runs. Reaps it when it has exited.
  std::optional<int> ExitStatus();
  // Asks the group to end (SIGTERM), waits up to `grace`, then kills it (SIGKILL) and reaps it.
  void End(std::chrono::milliseconds grace);
  // Kills the group at once without reaping; safe from another thread while a call waits on it.
  void Kill();

 private:
  explicit OfficeProcess(pid_t pid) : pid_(pid) {}
  std::optional<int> ReapLocked(bool block);

  std::mutex mutex_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool networkCut_ = false;
  // Last, so that it goes first: an office that dies on its own is reaped at once.
  ReapWatch reapWatch_{[this] { ExitStatus(); }};
};

}  // namespace wexolt::platform::office
