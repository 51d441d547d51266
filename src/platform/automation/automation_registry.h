#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/automation/dispatch.h"

namespace wexolt::platform {

// Makes a new application object of a server; null when the server cannot start.
using DispatchFactory = std::function<std::shared_ptr<Dispatch>()>;

// The automation servers that can be started by program id. The program's own registry holds
// none, so every creation fails as it does on a machine without the server.
class AutomationRegistry {
 public:
  void Register(std::string progId, DispatchFactory factory);
  void Unregister(std::string_view progId);

  // A new object of the server registered under the program id. Null when none is registered,
  // when the server cannot start, or when the calling thread has not initialised automation.
  std::shared_ptr<Dispatch> Create(std::string_view progId);

 private:
  std::mutex mutex_;
  std::map<std::string, DispatchFactory, std::less<>> factories_;
};

AutomationRegistry& SystemAutomationRegistry();

// Readies the calling thread for automation; objects can be created only on threads that did.
// Calling it again on the same thread does no harm.
void InitializeAutomationForThread();
bool IsAutomationInitializedForThread();

}  // namespace wexolt::platform
