#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/desktop.h"

namespace wexolt::test_support {

// How a scripted process behaves when the code under test tries to end it.
struct FakeProcessOptions {
  bool canOpen = true;         // false: opening it for termination fails, so it never ends
  bool windowsLinger = false;  // true: its windows stay on the desktop after it ended
};

// A desktop scripted by a test: the windows and processes it sets up, and a log of what the code
// under test asked of them, in order. Single-threaded.
class FakeDesktop final : public platform::Desktop {
 public:
  struct Search {
    std::string windowClass;
    std::string title;
    friend bool operator==(const Search&, const Search&) = default;
  };
  struct Termination {
    platform::ProcessId process = platform::kNoProcess;
    int exitCode = 0;
    friend bool operator==(const Termination&, const Termination&) = default;
  };

  platform::ProcessId AddProcess(FakeProcessOptions options = {});
  // Opens a window of a running process; kNoWindow when the process is unknown or has ended.
  platform::WindowHandle AddWindow(platform::ProcessId owner, std::string windowClass,
                                   std::string title);

  bool IsRunning(platform::ProcessId process) const;
  bool HasWindow(platform::WindowHandle window) const;
  bool IsVisible(platform::WindowHandle window) const;

  // Every call the code under test made, whether or not it succeeded.
  const std::vector<Search>& Searches() const { return searches_; }
  const std::vector<Termination>& Terminations() const { return terminations_; }
  const std::vector<platform::WindowHandle>& ClosedWindows() const { return closed_; }
  const std::vector<platform::WindowHandle>& HiddenWindows() const { return hidden_; }

  // Same matching rules as the real desktop; records the search.
  platform::WindowHandle FindTopLevelWindow(std::string_view windowClass,
                                            std::string_view title) override;
  // kNoProcess once the window is gone or its owner has ended (a lingering window).
  platform::ProcessId GetWindowProcess(platform::WindowHandle window) override;
  bool TerminateProcess(platform::ProcessId process, int exitCode) override;
  // A scripted window always obeys a close.
  bool CloseWindow(platform::WindowHandle window) override;
  bool HideWindow(platform::WindowHandle window) override;

 private:
  struct Window {
    platform::WindowHandle handle = platform::kNoWindow;
    std::string windowClass;
    std::string title;
    platform::ProcessId owner = platform::kNoProcess;
    bool visible = true;
  };
  struct Process {
    platform::ProcessId id = platform::kNoProcess;
    FakeProcessOptions options;
    bool running = true;
  };

  Window* FindWindow(platform::WindowHandle window);
  const Window* FindWindow(platform::WindowHandle window) const;
  const Process* FindProcess(platform::ProcessId process) const;
  Process* FindProcess(platform::ProcessId process);

  std::vector<Window> windows_;  // in the order they were opened
  std::vector<Process> processes_;
  platform::WindowHandle nextWindow_ = 1;
  platform::ProcessId nextProcess_ = 1;

  std::vector<Search> searches_;
  std::vector<Termination> terminations_;
  std::vector<platform::WindowHandle> closed_;
  std::vector<platform::WindowHandle> hidden_;
};

}  // namespace wexolt::test_support
