/*
 * Helpers for driving the real application in tests without a user. RecordingPrompts stands in for
 * dialogs: it logs every request and answers from queues the test fills beforehand, with fixed
 * defaults when a queue is empty. ProgramEnvironment points the configuration folder and the
 * working folder at scratch folders and installs those prompts, undoing all of it when destroyed.
 * StartedProgramTest starts the application through OnInit, pumps events with RunPendingEvents and
 * RunEventsUntil, and gives tests the main frame, form and file list to check.
 */
#include "app/window_test_support.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/application.h"
#include "app/file_list_ctrl.h"
#include "app/main_form.h"
#include "app/main_frame.h"

namespace wexolt::testing {

int RecordingPrompts::ShowMessage(wxWindow* /*owner*/, std::string_view text, long style) {
  messages.push_back({std::string(text), style});
  // A message without Yes/No buttons can only be acknowledged, so it answers OK and uses up no
  // queued answer.
  if ((style & wxYES_NO) == 0) {
    return wxOK;
  }
  // With nothing queued, every Yes/No question is answered Yes.
  if (answers.empty()) {
    return wxYES;
  }
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

bool RecordingPrompts::ChooseFiles(wxWindow* /*owner*/, std::string_view title,
                                   std::string_view filter, std::vector<std::string>* paths) {
  fileRequests.push_back({std::string(title), std::string(filter)});
  // An empty queue and a queued nullopt both act as a cancelled dialog and leave paths untouched.
  if (fileChoices.empty()) {
    return false;
  }
  const std::optional<std::vector<std::string>> choice = fileChoices.front();
  fileChoices.pop_front();
  if (!choice) {
    return false;
  }
  *paths = *choice;
  return true;
}

std::optional<std::string> RecordingPrompts::ChooseFolder(wxWindow* /*owner*/,
                                                          std::string_view title) {
  folderRequests.emplace_back(title);
  // Nothing queued means the folder dialog was cancelled.
  if (folderChoices.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> choice = folderChoices.front();
  folderChoices.pop_front();
  return choice;
}

void RecordingPrompts::OpenAddress(std::string_view address) {
  openedAddresses.emplace_back(address);
}

void RecordingPrompts::OpenPath(std::string_view path) { openedPaths.emplace_back(path); }

void RunPendingEvents() {
  // Posted events first, then what the active loop still holds, then idle handlers; work that idle
  // handlers post waits for the next call.
  wxTheApp->ProcessPendingEvents();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    loop->YieldFor(wxEVT_CATEGORY_ALL);
  }
  wxTheApp->ProcessIdle();
}

// Pumps events and polls every 2 ms. The condition is checked before the deadline, so a condition
// met by the last pump still returns true.
bool RunEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    RunPendingEvents();
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Keeps the caller's XDG_CONFIG_HOME, or the fact that it was unset, and the working folder, so
// the destructor can put both back.
ProgramEnvironment::ProgramEnvironment() {
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME")) {
    previousConfigHome_ = configHome;
  }
  ::setenv("XDG_CONFIG_HOME", configHome_.Path().c_str(), 1);
  previousFolder_ = std::filesystem::current_path().string();
  std::filesystem::current_path(appFolder_.Path());
  SetPrompts(&prompts);
}

ProgramEnvironment::~ProgramEnvironment() {
  // Reverses the constructor's steps; a variable that was unset before is removed again rather
  // than set to empty.
  SetPrompts(nullptr);
  std::filesystem::current_path(previousFolder_);
  if (previousConfigHome_) {
    ::setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

void StartedProgramTest::SetUp() { ASSERT_TRUE(StartProgram()); }

void StartedProgramTest::TearDown() { EndProgram(); }

bool StartedProgramTest::StartProgram() {
  // OnInit is called directly instead of through a main loop. Events it posted are flushed only
  // when it succeeded.
  started = wxGetApp().OnInit();
  if (started) {
    RunPendingEvents();
  }
  return started;
}

void StartedProgramTest::CloseMainWindow(int answer) {
  // Queued before Close so the answer is waiting for any Yes/No question the close raises.
  environment.prompts.answers.push_back(answer);
  Frame()->Close();
  RunPendingEvents();
}

void StartedProgramTest::EndProgram() {
  // Does nothing after a failed start, so TearDown has nothing to undo when SetUp's assertion
  // failed.
  if (!started) {
    return;
  }
  if (wxWindow* frame = wxTheApp->GetTopWindow(); frame != nullptr) {
    // Close(true) forces the close, so a veto cannot keep the window. The wait then lasts until
    // every top-level window is gone, before OnExit runs.
    frame->Close(true);
  }
  RunEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
  wxGetApp().OnExit();
  started = false;
}

CMainFrame* StartedProgramTest::Frame() const {
  // Null when there is no top window or the top window is not the main frame.
  return dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
}

CMainFormDlg* StartedProgramTest::Form() const {
  return Frame() != nullptr ? Frame()->MainForm() : nullptr;
}

// Needs a started program: unlike Form, it dereferences without a null check.
CFileListCtrl* StartedProgramTest::List() const { return Form()->m_fileListCtrl; }

std::vector<std::string> StartedProgramTest::Rows() const { return List()->ListedPaths(); }

std::vector<std::string> StartedProgramTest::SizeTexts() const {
  std::vector<std::string> sizes;
  // One size-column text per listed row, in row order, as UTF-8.
  for (int row = 0; row < List()->GetItemCount(); ++row) {
    sizes.push_back(List()->GetItemText(row, CFileListCtrl::kSizeColumn).utf8_string());
  }
  return sizes;
}

std::string StartedProgramTest::MakeFile(std::string_view name, std::string_view content) {
  // Files go into the environment's file folder; the full path is returned so tests can compare it
  // with the listed rows.
  const std::string path = environment.Files() / name;
  WriteFileBytes(path, content);
  return path;
}

}  // namespace wexolt::testing
