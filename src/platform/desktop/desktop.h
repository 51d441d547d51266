#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt::platform {

// Opaque handle of a top-level window; 0 stands for "no window".
using WindowHandle = std::uint64_t;
// Id of the process that owns a window; 0 stands for "no process".
using ProcessId = std::uint32_t;

inline constexpr WindowHandle kNoWindow = 0;
inline constexpr ProcessId kNoProcess = 0;

// The class of the word processor's main window: the word server gives its application windows
// this class, and the program finds and ends the word processor by it.
inline constexpr std::string_view kWordWindowClass = "OpusApp";

// The top-level windows of the desktop and the processes behind them: the services the program
// uses to find the word processor's windows, end its processes and keep its pop-ups out of sight.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The first top-level window whose class and title match; an empty text matches any.
  // Both empty finds nothing.
  virtual WindowHandle FindTopLevelWindow(std::string_view windowClass,
                                          std::string_view title) = 0;
  // The process that owns the window, or kNoProcess when the window is gone.
  virtual ProcessId GetWindowProcess(WindowHandle window) = 0;
  // Opens the process with the right to terminate it and terminates it with the exit code.
  // False when the process cannot be opened so or refuses to end.
  virtual bool TerminateProcess(ProcessId process, int exitCode) = 0;
  // Asks the window to close, as a close message would; false when the window is gone.
  virtual bool CloseWindow(WindowHandle window) = 0;
  // Hides the window; false when the window is gone.
  virtual bool HideWindow(WindowHandle window) = 0;
};

// The desktop of this program: the windows that registered automation servers show. With no
// server registered it holds no window, so every search finds nothing.
class ServerDesktop final : public Desktop {
 public:
  // What a server does when its process is told to end or one of its windows to close. The
  // hooks run without the desktop's lock held, so they may call the desktop back.
  struct ProcessHooks {
    std::function<void(int exitCode)> onTerminate;
    std::function<void(WindowHandle)> onCloseWindow;
  };

  // Registers a process of a server; returns its id.
  ProcessId AddProcess(ProcessHooks hooks);
  // Registers a process under the system's id of a real process; kNoProcess when that id is
  // taken already.
  ProcessId AddSystemProcess(ProcessId systemId, ProcessHooks hooks);
  // Forgets a process and its windows without ending it, as when it has ended by itself.
  void RemoveProcess(ProcessId process);
  // Opens a top-level window owned by a registered process; kNoWindow when the process is unknown.
  WindowHandle AddWindow(ProcessId process, std::string windowClass, std::string title);
  // Removes a window the server closed itself.
  void RemoveWindow(WindowHandle window);
  // Whether the window exists and has not been hidden.
  bool IsWindowVisible(WindowHandle window);

  WindowHandle FindTopLevelWindow(std::string_view windowClass, std::string_view title) override;
  ProcessId GetWindowProcess(WindowHandle window) override;
  bool TerminateProcess(ProcessId process, int exitCode) override;
  bool CloseWindow(WindowHandle window) override;
  bool HideWindow(WindowHandle window) override;

 private:
  struct Window {
    WindowHandle handle = kNoWindow;
    std::string windowClass;
    std::string title;
    ProcessId process = kNoProcess;
    bool visible = true;
  };
  struct Process {
    ProcessId id = kNoProcess;
    ProcessHooks hooks;
  };

  Window* FindWindowLocked(WindowHandle window);
  Process* FindProcessLocked(ProcessId process);

  std::mutex mutex_;
  std::vector<Window> windows_;  // in the order they were opened
  std::vector<Process> processes_;
  WindowHandle nextWindow_ = 1;
  ProcessId nextProcess_ = 1;
};

// The desktop the program runs on.
ServerDesktop& SystemDesktop();

}  // namespace wexolt::platform
