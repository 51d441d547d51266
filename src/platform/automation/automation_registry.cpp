/*
 * Keeps server factories by program id behind a mutex. A per-thread flag is checked by Create
 * before any lookup, so creation works only on threads that called InitializeAutomationForThread.
 */
#include "platform/automation/automation_registry.h"

#include <utility>

namespace wexolt::platform {

namespace {

thread_local bool automationInitialized = false;

}  // namespace

void AutomationRegistry::Register(std::string progId, DispatchFactory factory) {
  const std::lock_guard lock(mutex_);
  // A second registration under the same id replaces the first.
  factories_[std::move(progId)] = std::move(factory);
}

void AutomationRegistry::Unregister(std::string_view progId) {
  const std::lock_guard lock(mutex_);
  if (const auto found = factories_.find(progId); found != factories_.end()) {
    factories_.erase(found);
  }
}

std::shared_ptr<Dispatch> AutomationRegistry::Create(std::string_view progId) {
  if (!automationInitialized) {
    return nullptr;
  }
  DispatchFactory factory;
  {
    const std::lock_guard lock(mutex_);
    const auto found = factories_.find(progId);
    if (found == factories_.end()) {
      return nullptr;
    }
    // The factory is copied so that a concurrent Unregister cannot destroy it while it runs; an
    // empty copy yields null.
    factory = found->second;
  }
  // Outside the lock: a server may take its time to start.
  return factory ? factory() : nullptr;
}

AutomationRegistry& SystemAutomationRegistry() {
  static AutomationRegistry registry;
  return registry;
}

void InitializeAutomationForThread() { automationInitialized = true; }

bool IsAutomationInitializedForThread() { return automationInitialized; }

}  // namespace wexolt::platform
