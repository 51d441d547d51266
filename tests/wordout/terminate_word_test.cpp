/*
 * Tests TerminateWord and TerminateWordProcesses against a FakeDesktop that records each top-level
 * window search and each termination. TerminateWord searches by class "OpusApp" with an empty
 * title, ends the process that owns the window found, and searches again until no window is found
 * or kMaxTerminatePasses is reached. The tests check which processes end and in what order, that
 * other processes are left alone, and how many searches each bound allows.
 */
#include "wordout/terminate_word.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_desktop.h"

namespace wexolt {
namespace {

using platform::ProcessId;
using platform::WindowHandle;
using test_support::FakeDesktop;
using Terminations = std::vector<FakeDesktop::Termination>;

// With an empty title the search matches on class alone, so a Notepad window titled "OpusApp"
// never qualifies.
const FakeDesktop::Search kWordSearch{"OpusApp", ""};

TEST(TerminateWord, LeavesEverythingAloneWithoutAWordWindow) {
  FakeDesktop desktop;
  const ProcessId editor = desktop.AddProcess();
  // Neither window has the class "OpusApp", so the one search finds nothing and no process is
  // touched.
  desktop.AddWindow(editor, "Notepad", "OpusApp");
  desktop.AddWindow(editor, "bosa_sdm", "Microsoft Office Word");

  TerminateWord(desktop);

  EXPECT_TRUE(desktop.Terminations().empty());
  EXPECT_EQ(desktop.Searches(), std::vector<FakeDesktop::Search>{kWordSearch});
  EXPECT_TRUE(desktop.IsRunning(editor));
}

TEST(TerminateWord, EndsEveryWordProcessOnceInTheOrderFound) {
  FakeDesktop desktop;
  const ProcessId bystander = desktop.AddProcess();
  const WindowHandle bystanderWindow = desktop.AddWindow(bystander, "Notepad", "OpusApp");
  const ProcessId first = desktop.AddProcess();
  const ProcessId second = desktop.AddProcess();
  desktop.AddWindow(first, "OpusApp", "Document1 - Word");
  desktop.AddWindow(second, "OpusApp", "Document2 - Word");
  // The first process owns two windows but is ended once; the next search finds the second's
  // window, and the third search finds nothing.
  desktop.AddWindow(first, "OpusApp", "Document3 - Word");  // a second window of the first

  TerminateWord(desktop);

  EXPECT_EQ(desktop.Terminations(), (Terminations{{first, 0}, {second, 0}}));
  EXPECT_FALSE(desktop.IsRunning(first));
  EXPECT_FALSE(desktop.IsRunning(second));
  EXPECT_TRUE(desktop.IsRunning(bystander));
  EXPECT_TRUE(desktop.HasWindow(bystanderWindow));
  // Searched by class alone, once at the start and once after each process ended.
  EXPECT_EQ(desktop.Searches(), std::vector<FakeDesktop::Search>(3, kWordSearch));
}

TEST(TerminateWordProcesses, StartsWithTheGivenWindowAndKeepsToItsClass) {
  FakeDesktop desktop;
  const ProcessId first = desktop.AddProcess();
  const ProcessId second = desktop.AddProcess();
  const ProcessId word = desktop.AddProcess();
  desktop.AddWindow(first, "Custom", "");
  const WindowHandle given = desktop.AddWindow(second, "Custom", "");
  desktop.AddWindow(word, "OpusApp", "Document1 - Word");

  // The given window is handled first, so the second process ends before the first even though the
  // first's window was added earlier; the "OpusApp" window is outside the class "Custom" and is
  // left.
  TerminateWordProcesses(desktop, given, "Custom");

  EXPECT_EQ(desktop.Terminations(), (Terminations{{second, 0}, {first, 0}}));
  EXPECT_TRUE(desktop.IsRunning(word));
}

TEST(TerminateWordBound, StopsWhenTheProcessCannotBeOpened) {
  FakeDesktop desktop;
  // Opening the process fails, so each pass records a termination that has no effect,
  // kMaxTerminatePasses in all, and the process keeps running.
  const ProcessId guarded = desktop.AddProcess({.canOpen = false, .windowsLinger = false});
  const WindowHandle window = desktop.AddWindow(guarded, "OpusApp", "Document1 - Word");

  TerminateWord(desktop);

  EXPECT_EQ(desktop.Terminations(), Terminations(kMaxTerminatePasses, {guarded, 0}));
  EXPECT_TRUE(desktop.IsRunning(guarded));
  EXPECT_TRUE(desktop.HasWindow(window));
}

TEST(TerminateWordBound, StopsWhenAWindowOutlivesItsProcess) {
  FakeDesktop desktop;
  const ProcessId ghost = desktop.AddProcess({.canOpen = true, .windowsLinger = true});
  const WindowHandle window = desktop.AddWindow(ghost, "OpusApp", "Document1 - Word");

  TerminateWord(desktop);

  // Ended once; after that the window has no owner left to end, yet it is searched for again
  // on every pass until the bound.
  EXPECT_EQ(desktop.Terminations(), (Terminations{{ghost, 0}}));
  EXPECT_FALSE(desktop.IsRunning(ghost));
  EXPECT_TRUE(desktop.HasWindow(window));
  // The first search plus one per pass gives kMaxTerminatePasses + 1 searches.
  EXPECT_EQ(desktop.Searches().size(), static_cast<std::size_t>(kMaxTerminatePasses) + 1);
}

}  // namespace
}  // namespace wexolt
