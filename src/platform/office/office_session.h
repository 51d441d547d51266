#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/office/call_limit.h"
#include "platform/office/office_leftovers.h"
#include "platform/office/office_process.h"
#include "platform/office/office_profile.h"
#include "platform/office/uno_connection.h"

namespace wexolt::platform::office {

struct SessionSettings {
  std::string officeFolder;
  std::string profileFolder;
  CallLimit callLimit;
  std::chrono::milliseconds startLimit;
};

// One private soffice process and the UNO connection to it. Every call on it runs under the call
// limit: past it the process is killed, which breaks the connection and makes the call raise.
// Once the process is gone, by that or otherwise, the session is dead and every call raises.
class OfficeSession {
 public:
  // Starts a process on a free profile and connects to it; null when it cannot.
  static std::shared_ptr<OfficeSession> Start(const SessionSettings& settings);

  ~OfficeSession();
  OfficeSession(const OfficeSession&) = delete;
  OfficeSession& operator=(const OfficeSession&) = delete;

  int Pid() const { return pid_; }
  // The session's own scratch folder, which goes when the session ends; empty when there is none.
  const std::string& ScratchFolder() const { return leftovers_.TempFolder(); }
  bool Alive();

  // Runs the work with the office's desktop under the limit of a call that reads inputBytes.
  // Every UNO failure, a broken connection and a call past the limit raise AutomationError.
  void Call(const std::function<void(const OfficeConnection&)>& work,
            std::uint64_t inputBytes = 0);

  // Whether the process can serve another object: it runs, no call of it went past its limit,
  // and its bridge answers.
  bool Reusable();

  // Ends the process: asked through UNO first, then by signals; always reaped.
  void End();
  // Kills the process at once and reaps it.
  void Kill();

 private:
  OfficeSession(const SessionSettings& settings, ProfileSlot profile, SessionLeftovers leftovers,
                OfficeProcess process);
  void Watch();
  void SetDeadline(std::chrono::milliseconds limit);

  const SessionSettings settings_;
  ProfileSlot profile_;
  // Goes after the process has ended.
  SessionLeftovers leftovers_;
  OfficeProcess process_;
  const int pid_;
  OfficeConnection office_;

  std::mutex callMutex_;  // one call at a time, as a single-threaded server would take them

  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool stopWatching_ = false;
  std::atomic<bool> dead_{false};
  std::atomic<bool> overLimit_{false};
  std::thread watcher_;
};

}  // namespace wexolt::platform::office
