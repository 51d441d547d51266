/*
 * Checks that destroying either repair engine ends any running word processor and, for the binary
 * engine, also removes its scratch folder. Each test plays the word processor with a RecordingWord
 * server or a process planted on the system desktop, builds an engine in an inner scope, and makes
 * its expectations only after that scope closes, because the destructor is what does the cleanup.
 */
#include "wordout/automation_word_processor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"

namespace wexolt {
namespace {

using test_support::PrivateTempScope;

// The engines end the word processor when they go.

TEST(DocRepairLifetime, TheEndRemovesTheScratchFolderAndEndsWord) {
  test_support::PrivateTempScope temp;
  test_support::RecordingWord word;
  std::string scratch;
  {
    CDocRepair repair(SystemWordProcessor());
    scratch = GetDocScratchFolder();
    // A read-only file, a nested folder and a file held open through sourceFile are planted, so
    // the later expectation that the whole folder is gone covers each of them.
    test_support::WriteFileBytes(scratch + "{GUID}.doc", "rebuilt");
    ASSERT_TRUE(platform::CreateFolder(scratch + "nested"));
    test_support::WriteFileBytes(scratch + "nested/left", "x");
    ::chmod((scratch + "{GUID}.doc").c_str(), 0444);
    ASSERT_TRUE(repair.sourceFile.Open(scratch + "nested/left", platform::OpenMode::kRead));
    // The stray instance starts after the engine is built, so only the destructor can end it;
    // "Process ended" is then the one recorded call.
    word.StartStrayInstance();
  }
  EXPECT_FALSE(platform::PathExists(scratch));
  EXPECT_FALSE(word.AnyWindowOpen());
  EXPECT_EQ(word.Calls(), std::vector<std::string>{"Process ended"});
}

TEST(DocRepairLifetime, AnObjectMadeAndDestroyedAloneStillCleansUp) {
  test_support::PrivateTempScope temp;
  test_support::RecordingWord word;
  word.StartStrayInstance();
  { CDocRepair repair(SystemWordProcessor()); }
  // Nothing was written, yet the engine's "qiltemp" folder under the private folder must still be
  // gone afterwards.
  EXPECT_FALSE(platform::PathExists(temp.PrivateFolder() + "qiltemp"));
  EXPECT_FALSE(word.AnyWindowOpen());
}

TEST(DocxRepairLifecycle, DestructionEndsTheWordProcessor) {
  PrivateTempScope scope;
  platform::ServerDesktop& desktop = platform::SystemDesktop();
  platform::WindowHandle window = platform::kNoWindow;
  bool terminated = false;
  // The termination hook removes the window, so after the process is ended no top-level window of
  // class "OpusApp" is left for FindTopLevelWindow to find.
  const platform::ProcessId word = desktop.AddProcess(platform::ServerDesktop::ProcessHooks{
      [&](int) {
        terminated = true;
        desktop.RemoveWindow(window);
      },
      {}});
  window = desktop.AddWindow(word, "OpusApp", "Document1");
  ASSERT_NE(window, platform::kNoWindow);
  {
    CDocxRepair repair(".docx", SystemWordProcessor());
    // Nothing is ended while the engine lives; the termination happens only when it is destroyed.
    EXPECT_FALSE(terminated);
  }
  EXPECT_TRUE(terminated);
  EXPECT_EQ(desktop.FindTopLevelWindow("OpusApp", ""), platform::kNoWindow);
}

}  // namespace
}  // namespace wexolt
