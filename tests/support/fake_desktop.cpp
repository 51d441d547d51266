/*
 * Implements the scripted desktop. Processes and windows live in two vectors, and window handles
 * and process ids come from counters that start at 1 and only increase, so a handle is never
 * reused. Each overridden call first appends to its log and then acts on the vectors: terminating
 * marks a process ended and, unless its windows linger, removes them; closing removes a window;
 * hiding clears its visibility. Lookups are linear searches in insertion order.
 */
#include "support/fake_desktop.h"

#include <algorithm>
#include <utility>

namespace wexolt::test_support {

using platform::kNoProcess;
using platform::kNoWindow;
using platform::ProcessId;
using platform::WindowHandle;

namespace {

// An empty text in a search stands for "any".
bool Matches(std::string_view wanted, const std::string& actual) {
  // An empty text matches anything, so a search by title alone ignores the class.
  return wanted.empty() || wanted == actual;
}

// The element whose key is wanted, const or not as the container; nullptr when there is none.
template <typename Items, typename Key, typename KeyOf>
auto FindIn(Items& items, Key wanted, KeyOf keyOf) -> decltype(&*items.begin()) {
  // The return type follows the container's constness, so one helper serves both the const and
  // non-const overloads of FindWindow and FindProcess.
  const auto found = std::find_if(items.begin(), items.end(),
                                  [&](const auto& each) { return keyOf(each) == wanted; });
  // Only the first match is returned; ids are unique because they come from counters.
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

ProcessId FakeDesktop::AddProcess(FakeProcessOptions options) {
  // Processes are never removed, so an ended one stays known and IsRunning reports false for it.
  const ProcessId id = nextProcess_++;
  processes_.push_back(Process{id, options, true});
  return id;
}

WindowHandle FakeDesktop::AddWindow(ProcessId owner, std::string windowClass, std::string title) {
  // An unknown or ended owner opens nothing and uses up no handle.
  if (!IsRunning(owner)) {
    return kNoWindow;
  }
  const WindowHandle handle = nextWindow_++;
  windows_.push_back(Window{handle, std::move(windowClass), std::move(title), owner, true});
  return handle;
}

bool FakeDesktop::IsRunning(ProcessId process) const {
  const Process* found = FindProcess(process);
  return found != nullptr && found->running;
}

bool FakeDesktop::HasWindow(WindowHandle window) const { return FindWindow(window) != nullptr; }

bool FakeDesktop::IsVisible(WindowHandle window) const {
  const Window* found = FindWindow(window);
  return found != nullptr && found->visible;
}

WindowHandle FakeDesktop::FindTopLevelWindow(std::string_view windowClass,
                                             std::string_view title) {
  // The search is recorded before the empty check, so even one that returns nothing is logged.
  searches_.push_back(Search{std::string(windowClass), std::string(title)});
  // Both parts empty gives kNoWindow rather than the first window.
  if (windowClass.empty() && title.empty()) {
    return kNoWindow;
  }
  // The first window opened that matches wins: of two windows of one class, a search by class
  // alone returns the older one. Hidden windows are found too.
  for (const Window& window : windows_) {
    if (Matches(windowClass, window.windowClass) && Matches(title, window.title)) {
      return window.handle;
    }
  }
  return kNoWindow;
}

ProcessId FakeDesktop::GetWindowProcess(WindowHandle window) {
  const Window* found = FindWindow(window);
  // A lingering window of an ended process still exists but reports no owner.
  if (found == nullptr || !IsRunning(found->owner)) {
    return kNoProcess;
  }
  return found->owner;
}

bool FakeDesktop::TerminateProcess(ProcessId process, int exitCode) {
  // The request is logged before any check, so refused and repeated terminations appear too.
  terminations_.push_back(Termination{process, exitCode});
  Process* found = FindProcess(process);
  // canOpen false makes every termination fail; terminating an already ended process also fails.
  if (found == nullptr || !found->running || !found->options.canOpen) {
    return false;
  }
  found->running = false;
  if (!found->options.windowsLinger) {
    // Removes every window of the process, whether visible or hidden.
    std::erase_if(windows_, [process](const Window& each) { return each.owner == process; });
  }
  return true;
}

bool FakeDesktop::CloseWindow(WindowHandle window) {
  closed_.push_back(window);
  // Returns true only when a window with that handle existed; the log keeps the request either
  // way.
  return std::erase_if(windows_, [window](const Window& each) { return each.handle == window; }) >
         0;
}

bool FakeDesktop::HideWindow(WindowHandle window) {
  hidden_.push_back(window);
  Window* found = FindWindow(window);
  if (found == nullptr) {
    return false;
  }
  // The window stays in the list, so HasWindow stays true and searches still find it.
  found->visible = false;
  return true;
}

FakeDesktop::Window* FakeDesktop::FindWindow(WindowHandle window) {
  return FindIn(windows_, window, [](const Window& each) { return each.handle; });
}

const FakeDesktop::Window* FakeDesktop::FindWindow(WindowHandle window) const {
  return FindIn(windows_, window, [](const Window& each) { return each.handle; });
}

FakeDesktop::Process* FakeDesktop::FindProcess(ProcessId process) {
  return FindIn(processes_, process, [](const Process& each) { return each.id; });
}

const FakeDesktop::Process* FakeDesktop::FindProcess(ProcessId process) const {
  return FindIn(processes_, process, [](const Process& each) { return each.id; });
}

}  // namespace wexolt::test_support
