/*
 * Tests ServerDesktop, a registry of server processes and their top-level windows, and the single
 * desktop that SystemDesktop returns. AddProcess takes a pair of optional hooks: the first
 * receives the exit code when TerminateProcess ends the process, and the second is asked when
 * CloseWindow targets one of its windows. Windows can only be added under a live process, and
 * FindTopLevelWindow matches class and title exactly and returns the earliest added match. Ended
 * processes and removed windows are refused afterwards and their ids are never issued again. Hooks
 * may call back into the desktop, and concurrent registration still yields distinct handles.
 */
#include "platform/desktop/desktop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace wexolt::platform {
namespace {

TEST(ServerDesktopSystem, HoldsNoWindowWithoutServers) {
  ServerDesktop& desktop = SystemDesktop();
  // Two calls yield the same object, so every caller shares one system desktop.
  EXPECT_EQ(&desktop, &SystemDesktop());
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), kNoWindow);
  EXPECT_EQ(desktop.FindTopLevelWindow("", "Microsoft Office Word"), kNoWindow);
  // No process registered on the shared desktop owns handle 1, so no owner is reported.
  EXPECT_EQ(desktop.GetWindowProcess(1), kNoProcess);
}

// Two servers whose windows share classes and titles, so that each search has a wrong candidate.
class ServerDesktopFind : public testing::Test {
 protected:
  // Members initialise in declaration order, so the desktop exists before the calls below use it,
  // and the windows are added in the listed order that "first opened wins" relies on.
  ServerDesktop desktop;
  ProcessId first = desktop.AddProcess({});
  ProcessId second = desktop.AddProcess({});
  WindowHandle mainWindow = desktop.AddWindow(first, "OpusApp", "Document1");
  WindowHandle popup = desktop.AddWindow(first, "bosa_sdm", "Show Repairs");
  WindowHandle otherMain = desktop.AddWindow(second, "OpusApp", "Document2");
  // This window's title equals the other windows' class, so a title-only search would find it
  // wrongly if titles were compared against classes.
  WindowHandle titledLikeClass = desktop.AddWindow(second, "Notepad", "OpusApp");
  WindowHandle otherPopup = desktop.AddWindow(second, "bosa_sdm", "Microsoft Office Word");
};

TEST_F(ServerDesktopFind, MatchesClassAndTitleExactly) {
  struct Case {
    std::string windowClass;
    std::string title;
    WindowHandle expected;
  };
  // Each case pairs a search with the handle it must yield, and kNoWindow stands for no match.
  const std::vector<Case> cases = {
      {"OpusApp", "", mainWindow},               // class only; the first opened wins
      {"", "OpusApp", titledLikeClass},          // title only is not confused with class
      {"", "Microsoft Office Word", otherPopup},
      {"bosa_sdm", "Microsoft Office Word", otherPopup},  // both must match
      {"OpusApp", "Document2", otherMain},
      {"OpusApp", "Show Repairs", kNoWindow},
      {"opusapp", "", kNoWindow},                // case matters
      {"", "show repairs", kNoWindow},
      {"Opus", "", kNoWindow},                   // no partial matches
      {"", "Document", kNoWindow},
      {"", "", kNoWindow},                       // an empty search finds nothing
  };
  // The streamed class and title name the failing case, since a bare loop would not show which one
  // it was.
  for (const Case& c : cases) {
    EXPECT_EQ(desktop.FindTopLevelWindow(c.windowClass, c.title), c.expected)
        << "class '" << c.windowClass << "', title '" << c.title << "'";
  }
}

// Hiding does not take a window out of the search, but removal does: the search then falls to
// otherMain, the next window added with the same class, because popup's class differs.
TEST_F(ServerDesktopFind, FindsHiddenWindowsAndSkipsRemovedOnes) {
  ASSERT_TRUE(desktop.HideWindow(mainWindow));
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), mainWindow);

  desktop.RemoveWindow(mainWindow);
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), otherMain);
  EXPECT_EQ(desktop.GetWindowProcess(mainWindow), kNoProcess);
}

// The owner is the process passed to AddWindow, and the empty handle has none.
TEST_F(ServerDesktopFind, TellsTheOwnerOfEachWindow) {
  EXPECT_EQ(desktop.GetWindowProcess(mainWindow), first);
  EXPECT_EQ(desktop.GetWindowProcess(popup), first);
  EXPECT_EQ(desktop.GetWindowProcess(otherMain), second);
  EXPECT_EQ(desktop.GetWindowProcess(kNoWindow), kNoProcess);
}

// Terminating one process must call only its own exit hook, with the given code, and drop all of
// its windows while the other process keeps its own.
TEST(ServerDesktopTerminate, RemovesOnlyThatProcessAndPassesTheExitCode) {
  ServerDesktop desktop;
  std::vector<int> firstCodes;
  std::vector<int> secondCodes;
  const ProcessId first =
      desktop.AddProcess({[&](int code) { firstCodes.push_back(code); }, nullptr});
  const ProcessId second =
      desktop.AddProcess({[&](int code) { secondCodes.push_back(code); }, nullptr});
  const WindowHandle firstMain = desktop.AddWindow(first, "OpusApp", "Document1");
  const WindowHandle firstPopup = desktop.AddWindow(first, "bosa_sdm", "Show Repairs");
  const WindowHandle secondMain = desktop.AddWindow(second, "OpusApp", "Document2");

  ASSERT_TRUE(desktop.TerminateProcess(first, 7));

  EXPECT_EQ(firstCodes, std::vector<int>{7});
  EXPECT_TRUE(secondCodes.empty());
  EXPECT_EQ(desktop.GetWindowProcess(firstMain), kNoProcess);
  EXPECT_EQ(desktop.GetWindowProcess(firstPopup), kNoProcess);
  EXPECT_EQ(desktop.FindTopLevelWindow("bosa_sdm", ""), kNoWindow);
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), secondMain);
  EXPECT_EQ(desktop.GetWindowProcess(secondMain), second);

  // An ended process is unknown: it can be neither ended again nor given windows.
  EXPECT_FALSE(desktop.TerminateProcess(first, 0));
  // The failed second termination did not call the hook again, so the list still holds only the 7.
  EXPECT_EQ(firstCodes, std::vector<int>{7});
  EXPECT_EQ(desktop.AddWindow(first, "OpusApp", "Late"), kNoWindow);
}

// AddProcess({}) registers no hooks, and termination must still succeed. Since only one process
// exists, process + 1 is an id not yet issued.
TEST(ServerDesktopTerminate, WorksWithoutHooksAndRejectsUnknownProcesses) {
  ServerDesktop desktop;
  const ProcessId process = desktop.AddProcess({});
  desktop.AddWindow(process, "OpusApp", "");

  EXPECT_FALSE(desktop.TerminateProcess(kNoProcess, 0));
  EXPECT_FALSE(desktop.TerminateProcess(process + 1, 0));
  EXPECT_TRUE(desktop.TerminateProcess(process, 0));
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), kNoWindow);
}

TEST(ServerDesktopTerminate, HookMayCallTheDesktopBack) {
  ServerDesktop desktop;
  const ProcessId survivor = desktop.AddProcess({});
  WindowHandle seenFromHook = kNoWindow;
  WindowHandle openedFromHook = kNoWindow;
  // ending is declared before the hook, which captures it by reference and so sees the id assigned
  // by AddProcess below.
  ProcessId ending = kNoProcess;
  ending = desktop.AddProcess({[&](int) {
                                 // The process's windows are already gone when the hook runs.
                                 seenFromHook = desktop.FindTopLevelWindow("OpusApp", "");
                                 // A hook may add a window to another process and may ask to end
                                 // its own, already ending, process without making the outer call
                                 // fail.
                                 openedFromHook = desktop.AddWindow(survivor, "Notice", "Ended");
                                 desktop.TerminateProcess(ending, 0);
                               },
                               nullptr});
  desktop.AddWindow(ending, "OpusApp", "Document1");

  ASSERT_TRUE(desktop.TerminateProcess(ending, 0));

  EXPECT_EQ(seenFromHook, kNoWindow);
  EXPECT_NE(openedFromHook, kNoWindow);
  EXPECT_EQ(desktop.FindTopLevelWindow("Notice", "Ended"), openedFromHook);
}

// With no close hook, CloseWindow removes the window itself, so the window is gone at once and a
// second close finds no such handle.
TEST(ServerDesktopClose, WithoutHookTheWindowGoes) {
  ServerDesktop desktop;
  const ProcessId process = desktop.AddProcess({});
  const WindowHandle popup = desktop.AddWindow(process, "bosa_sdm", "Show Repairs");
  const WindowHandle mainWindow = desktop.AddWindow(process, "OpusApp", "Document1");

  ASSERT_TRUE(desktop.CloseWindow(popup));

  EXPECT_EQ(desktop.FindTopLevelWindow("", "Show Repairs"), kNoWindow);
  EXPECT_EQ(desktop.GetWindowProcess(mainWindow), process);
  EXPECT_FALSE(desktop.CloseWindow(popup));
}

// With a close hook, CloseWindow only asks: it returns true either way, and the window goes only
// if the hook removes it. stubborn is captured by reference and assigned after AddProcess, so the
// hook compares against the real handle.
TEST(ServerDesktopClose, HookDecidesWhetherTheWindowGoes) {
  ServerDesktop desktop;
  std::vector<WindowHandle> asked;
  WindowHandle stubborn = kNoWindow;
  const ProcessId process = desktop.AddProcess({nullptr, [&](WindowHandle window) {
                                                  asked.push_back(window);
                                                  if (window != stubborn) {
                                                    desktop.RemoveWindow(window);
                                                  }
                                                }});
  stubborn = desktop.AddWindow(process, "OpusApp", "Document1");
  const WindowHandle popup = desktop.AddWindow(process, "bosa_sdm", "Show Repairs");

  ASSERT_TRUE(desktop.CloseWindow(stubborn));
  ASSERT_TRUE(desktop.CloseWindow(popup));

  EXPECT_EQ(asked, (std::vector<WindowHandle>{stubborn, popup}));
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), stubborn);
  EXPECT_EQ(desktop.FindTopLevelWindow("bosa_sdm", ""), kNoWindow);
}

// The close hook ends the whole process, which takes the window with it and leaves the id unknown
// to a later TerminateProcess.
TEST(ServerDesktopClose, HookMayEndItsOwnProcess) {
  ServerDesktop desktop;
  ProcessId process = kNoProcess;
  process = desktop.AddProcess(
      {nullptr, [&](WindowHandle) { desktop.TerminateProcess(process, 0); }});
  const WindowHandle mainWindow = desktop.AddWindow(process, "OpusApp", "Document1");

  ASSERT_TRUE(desktop.CloseWindow(mainWindow));

  EXPECT_EQ(desktop.GetWindowProcess(mainWindow), kNoProcess);
  EXPECT_FALSE(desktop.TerminateProcess(process, 0));
}

// Hiding changes only that window's visibility and keeps its owner.
TEST(ServerDesktopHide, HidesOnlyThatWindow) {
  ServerDesktop desktop;
  const ProcessId process = desktop.AddProcess({});
  const WindowHandle mainWindow = desktop.AddWindow(process, "OpusApp", "Document1");
  const WindowHandle popup = desktop.AddWindow(process, "bosa_sdm", "Show Repairs");
  EXPECT_TRUE(desktop.IsWindowVisible(mainWindow));

  ASSERT_TRUE(desktop.HideWindow(mainWindow));

  EXPECT_FALSE(desktop.IsWindowVisible(mainWindow));
  EXPECT_TRUE(desktop.IsWindowVisible(popup));
  EXPECT_EQ(desktop.GetWindowProcess(mainWindow), process);
}

TEST(ServerDesktopHandles, UnknownOnesAreRefused) {
  ServerDesktop desktop;
  const ProcessId process = desktop.AddProcess({});
  const WindowHandle window = desktop.AddWindow(process, "OpusApp", "Document1");
  desktop.RemoveWindow(window);

  // The empty handle, a removed handle and one never issued must all be refused alike, and
  // removing any of them must do nothing.
  for (const WindowHandle unknown : {kNoWindow, window, window + 1}) {
    EXPECT_FALSE(desktop.CloseWindow(unknown)) << unknown;
    EXPECT_FALSE(desktop.HideWindow(unknown)) << unknown;
    EXPECT_FALSE(desktop.IsWindowVisible(unknown)) << unknown;
    EXPECT_EQ(desktop.GetWindowProcess(unknown), kNoProcess) << unknown;
    desktop.RemoveWindow(unknown);  // harmless
  }
  // Windows cannot be added under the empty process or an id never issued.
  EXPECT_EQ(desktop.AddWindow(kNoProcess, "OpusApp", ""), kNoWindow);
  EXPECT_EQ(desktop.AddWindow(process + 1, "OpusApp", ""), kNoWindow);
}

// After a process and its windows are gone, new ids differ from all the old ones, so stale handles
// stay invalid and cannot act on the newcomer.
TEST(ServerDesktopHandles, AreNeverReused) {
  ServerDesktop desktop;
  const ProcessId ended = desktop.AddProcess({});
  const WindowHandle closed = desktop.AddWindow(ended, "OpusApp", "");
  ASSERT_TRUE(desktop.CloseWindow(closed));
  const WindowHandle removedWithProcess = desktop.AddWindow(ended, "OpusApp", "");
  ASSERT_TRUE(desktop.TerminateProcess(ended, 0));

  const ProcessId next = desktop.AddProcess({});
  const WindowHandle opened = desktop.AddWindow(next, "OpusApp", "");

  EXPECT_NE(next, ended);
  EXPECT_NE(next, kNoProcess);
  EXPECT_NE(opened, closed);
  EXPECT_NE(opened, removedWithProcess);
  EXPECT_NE(opened, kNoWindow);
  // A stale handle must not reach the newcomer.
  EXPECT_FALSE(desktop.HideWindow(closed));
  EXPECT_FALSE(desktop.TerminateProcess(ended, 0));
  EXPECT_TRUE(desktop.IsWindowVisible(opened));
}

TEST(ServerDesktopHandles, StayDistinctWhenServersRegisterAtOnce) {
  ServerDesktop desktop;
  constexpr int kServers = 4;
  constexpr int kWindowsEach = 200;
  std::vector<std::vector<WindowHandle>> opened(kServers);
  std::vector<std::thread> servers;
  for (int server = 0; server < kServers; ++server) {
    // Each thread writes only to its own vector, and opened is sized before any thread starts, so
    // the references stay valid and no vector is shared between threads.
    servers.emplace_back([&desktop, &mine = opened[static_cast<std::size_t>(server)], server] {
      const ProcessId process = desktop.AddProcess({});
      const std::string title = "Server " + std::to_string(server);
      for (int i = 0; i < kWindowsEach; ++i) {
        mine.push_back(desktop.AddWindow(process, "OpusApp", title));
        // Searching while other threads add windows puts lookups and registration side by side.
        desktop.FindTopLevelWindow("", title);
      }
    });
  }
  for (std::thread& server : servers) {
    server.join();
  }

  std::set<WindowHandle> distinct;
  for (const auto& mine : opened) {
    for (const WindowHandle window : mine) {
      EXPECT_NE(desktop.GetWindowProcess(window), kNoProcess);
      distinct.insert(window);
    }
  }
  // With 4 servers of 200 windows each, 800 distinct handles must remain, each still owned by a
  // process.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kServers * kWindowsEach));
  EXPECT_EQ(distinct.count(kNoWindow), 0U);
}

}  // namespace
}  // namespace wexolt::platform
