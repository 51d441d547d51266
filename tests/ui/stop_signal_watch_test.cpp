// A stop signal during a repair run, in the program's real windows. The signal's note lasts for
// the rest of the process, so this test has a program of its own.
#include <signal.h>
#include <unistd.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_signal.h"
#include "salvage/output_naming.h"
#include "support/private_temp_scope.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"
#include "ui/repair_progress_dlg.h"
#include "ui/window_test_support.h"

namespace wexolt::test_support {
namespace {

using Message = RecordingPrompts::Message;

constexpr char kNoWordNotice[] =
    "MS Office is not found on this computer; therefore, the repaired file(s) will have .txt "
    "format. To get the repaired file(s) in .doc or .docx format, repair the file(s) on the "
    "computer where MS Office is installed. ";

// Text enough that the binary engine is still reading it when the signal comes.
std::string LongText() {
  std::string text;
  const std::string line = "Words the user wants back, long after the file broke.\n";
  while (text.size() < (std::size_t{32} << 20)) {
    text += line;
  }
  return text;
}

class StopSignalWatchTest : public StartedProgramTest {
 protected:
  PrivateTempScope temp;
  ScratchFolder destination;
};

TEST_F(StopSignalWatchTest, ASignalDuringARunStopsItAfterTheFileInHandAndClosesTheProgram) {
  platform::InstallStopSignalHandlers();
  const std::string later = MakeFile("later.doc", "never reached");
  const std::string first = MakeFile("first.doc", LongText());
  environment.prompts.fileChoices.push_back(std::vector<std::string>{later, first});
  Form()->OnAddFiles();
  ASSERT_EQ(Rows(), (std::vector<std::string>{first, later}));
  const std::string runFolder = destination.Path() + "/Rec_" + GetDateText() + "/";

  // The signal comes once the first file's folder is made, just before its engine starts.
  std::atomic<bool> signalled{false};
  std::thread sender([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(runFolder + "first.doc") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(::getpid(), SIGTERM);
    signalled = true;
  });
  // Without the watch the progress dialog would wait for OK for ever.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    ADD_FAILURE() << "the program did not end its dialogs after the signal";
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
      }
    }
  });
  guard.StartOnce(60'000);
  environment.prompts.folderChoices.push_back(destination.Path());
  Form()->OnRepairFiles();
  guard.Stop();
  sender.join();

  EXPECT_TRUE(signalled);
  EXPECT_TRUE(RunEventsUntil([] { return wxTopLevelWindows.IsEmpty(); }))
      << "the main window stayed open";
  // The run ended as on Stop: the file in hand was finished, the next one never begun.
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{kNoWordNotice, wxOK}, {"Process stopped by user.", wxOK}}));
  EXPECT_TRUE(std::filesystem::exists(runFolder + "first.doc/first.doc_RAW.doc.txt"));
  EXPECT_FALSE(std::filesystem::exists(runFolder + "later.doc"));
  // The engines cleared their scratch: no folder is left in the private temporary folder.
  for (const auto& entry : std::filesystem::directory_iterator(temp.PrivateFolder())) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
}

}  // namespace
}  // namespace wexolt::test_support
