/*
 * Keeps an in-memory desktop of server processes and their top-level windows under one mutex, and
 * answers the Desktop searches from those two lists. A window can only be added for a registered
 * process, and removing or terminating a process also drops every window it owns. Terminate and
 * close requests copy or move the owner's hook out under the lock, then run it after the lock is
 * released. Lookups are linear scans through the Locked helpers, which expect the caller to hold
 * the mutex. SystemDesktop returns one shared instance, built on first use.
 */
#include "platform/desktop/desktop.h"

#include <algorithm>
#include <utility>

namespace wexolt::platform {

namespace {

// An empty text in a search stands for "any".
bool Matches(std::string_view wanted, const std::string& actual) {
  return wanted.empty() || wanted == actual;
}

}  // namespace

ProcessId ServerDesktop::AddProcess(ProcessHooks hooks) {
  std::lock_guard lock(mutex_);
  // Ids of real processes may stand among ours.
  while (nextProcess_ == kNoProcess || FindProcessLocked(nextProcess_) != nullptr) {
    ++nextProcess_;
  }
  // Post-increment hands out the free id and moves past it. For example, with 1 and 2 taken by
  // system ids, nextProcess_ goes from 1 to 3, the call returns 3 and leaves 4.
  const ProcessId id = nextProcess_++;
  processes_.push_back(Process{id, std::move(hooks)});
  return id;
}

ProcessId ServerDesktop::AddSystemProcess(ProcessId systemId, ProcessHooks hooks) {
  std::lock_guard lock(mutex_);
  // Refused for kNoProcess and for any id already registered, whether it came from AddProcess or
  // from here.
  if (systemId == kNoProcess || FindProcessLocked(systemId) != nullptr) {
    return kNoProcess;
  }
  processes_.push_back(Process{systemId, std::move(hooks)});
  return systemId;
}

void ServerDesktop::RemoveProcess(ProcessId process) {
  std::lock_guard lock(mutex_);
  std::erase_if(processes_, [process](const Process& each) { return each.id == process; });
  std::erase_if(windows_, [process](const Window& each) { return each.process == process; });
}

WindowHandle ServerDesktop::AddWindow(ProcessId process, std::string windowClass,
                                      std::string title) {
  std::lock_guard lock(mutex_);
  // Only registered processes get windows, so RemoveProcess and TerminateProcess can drop a
  // process's windows together with it.
  if (FindProcessLocked(process) == nullptr) {
    return kNoWindow;
  }
  // The counter starts at 1 and only grows, so a stale handle finds nothing rather than a newer
  // window.
  const WindowHandle handle = nextWindow_++;
  windows_.push_back(Window{handle, std::move(windowClass), std::move(title), process, true});
  return handle;
}

void ServerDesktop::RemoveWindow(WindowHandle window) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [window](const Window& each) { return each.handle == window; });
}

bool ServerDesktop::IsWindowVisible(WindowHandle window) {
  std::lock_guard lock(mutex_);
  const Window* found = FindWindowLocked(window);
  return found != nullptr && found->visible;
}

WindowHandle ServerDesktop::FindTopLevelWindow(std::string_view windowClass,
                                               std::string_view title) {
  // Checked before taking the lock, because two empty texts would match every window, and the
  // interface says that finds nothing.
  if (windowClass.empty() && title.empty()) {
    return kNoWindow;
  }
  std::lock_guard lock(mutex_);
  // Hidden windows count: a window search on the desktop does not look at visibility.
  const auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Window& each) {
    return Matches(windowClass, each.windowClass) && Matches(title, each.title);
  });
  return found == windows_.end() ? kNoWindow : found->handle;
}

ProcessId ServerDesktop::GetWindowProcess(WindowHandle window) {
  std::lock_guard lock(mutex_);
  const Window* found = FindWindowLocked(window);
  return found == nullptr ? kNoProcess : found->process;
}

bool ServerDesktop::TerminateProcess(ProcessId process, int exitCode) {
  std::function<void(int)> onTerminate;
  {
    std::lock_guard lock(mutex_);
    Process* found = FindProcessLocked(process);
    if (found == nullptr) {
      return false;
    }
    // Moved out before the erase, because erase_if destroys the Process entry that holds the hook.
    onTerminate = std::move(found->hooks.onTerminate);
    std::erase_if(processes_, [process](const Process& each) { return each.id == process; });
    std::erase_if(windows_, [process](const Window& each) { return each.process == process; });
  }
  // Outside the lock: the server may well call the desktop back while it winds down.
  if (onTerminate) {
    onTerminate(exitCode);
  }
  return true;
}

bool ServerDesktop::CloseWindow(WindowHandle window) {
  std::function<void(WindowHandle)> onCloseWindow;
  {
    std::lock_guard lock(mutex_);
    const Window* found = FindWindowLocked(window);
    if (found == nullptr) {
      return false;
    }
    // With no owner or no close hook, the window is removed at once. With a hook, removal is left
    // to the server, which may call RemoveWindow.
    const Process* owner = FindProcessLocked(found->process);
    if (owner != nullptr && owner->hooks.onCloseWindow) {
      // A copy, so that the hook survives its process ending while it runs.
      onCloseWindow = owner->hooks.onCloseWindow;
    } else {
      std::erase_if(windows_, [window](const Window& each) { return each.handle == window; });
    }
  }
  // The server decides whether the window really goes, as a window may refuse a close message.
  if (onCloseWindow) {
    onCloseWindow(window);
  }
  return true;
}

bool ServerDesktop::HideWindow(WindowHandle window) {
  std::lock_guard lock(mutex_);
  Window* found = FindWindowLocked(window);
  if (found == nullptr) {
    return false;
  }
  // The window stays listed and findable by FindTopLevelWindow; only IsWindowVisible reports the
  // change.
  found->visible = false;
  return true;
}

// The pointer is into windows_ and is valid only until the vector next changes, so use it under
// the same lock.
ServerDesktop::Window* ServerDesktop::FindWindowLocked(WindowHandle window) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [window](const Window& each) { return each.handle == window; });
  return found == windows_.end() ? nullptr : &*found;
}

ServerDesktop::Process* ServerDesktop::FindProcessLocked(ProcessId process) {
  const auto found = std::find_if(processes_.begin(), processes_.end(),
                                  [process](const Process& each) { return each.id == process; });
  return found == processes_.end() ? nullptr : &*found;
}

ServerDesktop& SystemDesktop() {
  // A function-local static is built on the first call, and C++11 and later make that construction
  // thread-safe.
  static ServerDesktop desktop;
  return desktop;
}

}  // namespace wexolt::platform
