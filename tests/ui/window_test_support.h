#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "support/scratch_folder.h"
#include "ui/user_prompts.h"

typedef struct _GtkWidget GtkWidget;

namespace wexolt {
class CMainFrame;
class CMainFormDlg;
class CFileListCtrl;
}  // namespace wexolt

namespace wexolt::test_support {

// Answers the windows' prompts in place of the user and records what they asked.
class RecordingPrompts final : public UserPrompts {
 public:
  struct Message {
    std::string text;
    long style = 0;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct FileRequest {
    std::string title;
    std::string filter;
  };

  int ShowMessage(wxWindow* owner, std::string_view text, long style) override;
  bool ChooseFiles(wxWindow* owner, std::string_view title, std::string_view filter,
                   std::vector<std::string>* paths) override;
  std::optional<std::string> ChooseFolder(wxWindow* owner, std::string_view title) override;
  void OpenAddress(std::string_view address) override;
  void OpenPath(std::string_view path) override;

  // Answers to the next questions, in order; a question beyond them is answered Yes.
  std::deque<int> answers;
  // What the next file dialog returns: the paths, or nothing for a cancelled dialog.
  std::deque<std::optional<std::vector<std::string>>> fileChoices;

  // What the next folder dialogs return: a path, or nothing for a cancelled dialog; cancelled
  // beyond them.
  std::deque<std::optional<std::string>> folderChoices;

  std::vector<Message> messages;
  std::vector<FileRequest> fileRequests;
  // The titles of the folder dialogs asked for.
  std::vector<std::string> folderRequests;
  std::vector<std::string> openedAddresses;
  std::vector<std::string> openedPaths;
};

// Runs the toolkit's pending work (events handed over, timers, idle time, windows waiting to
// be deleted) until the condition holds or the time is up; whether it holds.
bool RunEventsUntil(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10));
// Runs the pending work once.
void RunPendingEvents();

// Acts on the next native GTK dialog (a message box, the file chooser) once it is on the screen
// and has the keyboard, from inside the modal loop that shows it. Made before the call that
// shows the dialog; one that does not come within ten seconds fails the test and is answered
// with GTK's Cancel, so that no test hangs.
class NativeDialogAction final : public wxEvtHandler {
 public:
  explicit NativeDialogAction(std::function<void(GtkWidget* dialog)> act);
  ~NativeDialogAction() override;
  NativeDialogAction(const NativeDialogAction&) = delete;
  NativeDialogAction& operator=(const NativeDialogAction&) = delete;

  bool Done() const { return done_; }

 private:
  void Tick();

  std::function<void(GtkWidget*)> act_;
  std::chrono::steady_clock::time_point deadline_;
  bool done_ = false;
  wxTimer timer_;
};

// Clicks, through the display server, the button of a GTK dialog that gives the response (a
// GtkResponseType).
void ClickDialogButton(GtkWidget* dialog, int response);

// Puts the environment in place for one start of the program: a settings folder and a current
// folder of the test's own, and the recording prompts. Restores everything when it goes.
class ProgramEnvironment {
 public:
  ProgramEnvironment();
  ~ProgramEnvironment();
  ProgramEnvironment(const ProgramEnvironment&) = delete;
  ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

  // Where the settings live ($XDG_CONFIG_HOME) and the folder that is current at the start.
  const ScratchFolder& ConfigHome() const { return configHome_; }
  const ScratchFolder& AppFolder() const { return appFolder_; }
  // Scratch for the files a test lists.
  const ScratchFolder& Files() const { return files_; }

  RecordingPrompts prompts;

 private:
  ScratchFolder configHome_;
  ScratchFolder appFolder_;
  ScratchFolder files_;
  std::optional<std::string> previousConfigHome_;
  std::string previousFolder_;
};

// A test with the program started: the application's start-up has run and made the main
// window with its view and form. The window is closed without a question at the end.
class StartedProgramTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program; false when the start-up refused.
  bool StartProgram();
  // Closes the main window as the user would, answering the question; runs the closing through.
  void CloseMainWindow(int answer);
  // Ends the program: closes the main window without a question and runs the exit.
  void EndProgram();

  CMainFrame* Frame() const;
  CMainFormDlg* Form() const;
  CFileListCtrl* List() const;
  // The list's paths, top to bottom, and the size texts of the rows.
  std::vector<std::string> Rows() const;
  std::vector<std::string> SizeTexts() const;

  // Writes a file for the list and returns its path.
  std::string MakeFile(std::string_view name, std::string_view content = "data");

  ProgramEnvironment environment;
  bool started = false;
};

}  // namespace wexolt::test_support
