/*
 * Stands in for the user and drives the toolkit for the window tests. RecordingPrompts answers
 * prompts from queues the test fills and records every request. NativeDialogAction polls every 10
 * ms for a mapped GTK dialog and acts on it once it has focus. RunPendingEvents and RunEventsUntil
 * pump the wx event loop by hand. The fixture's ProgramEnvironment member is built before SetUp,
 * so its settings folder, current folder and prompts are in place before OnInit runs.
 */
#include "ui/window_test_support.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ui/application.h"
#include "ui/file_list_ctrl.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"

namespace wexolt::test_support {

// A box without wxYES_NO gets wxOK and uses up no answer, so the queued answers go to Yes/No
// questions only. With answers {wxNO}, a notice gets wxOK, the next question wxNO, and any further
// question wxYES.
int RecordingPrompts::ShowMessage(wxWindow* /*owner*/, std::string_view text, long style) {
  messages.push_back({std::string(text), style});
  if ((style & wxYES_NO) == 0) {
    return wxOK;
  }
  if (answers.empty()) {
    return wxYES;
  }
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

// The request is recorded even when nothing is queued. An empty queue and a queued nullopt both
// act as a cancelled dialog: false, with *paths left untouched.
bool RecordingPrompts::ChooseFiles(wxWindow* /*owner*/, std::string_view title,
                                   std::string_view filter, std::vector<std::string>* paths) {
  fileRequests.push_back({std::string(title), std::string(filter)});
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

// The deadline counts from construction, not from when the dialog appears. The timer sends its
// events to this handler.
NativeDialogAction::NativeDialogAction(std::function<void(GtkWidget*)> act)
    : act_(std::move(act)), deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(10)),
      timer_(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  timer_.Start(10);
}

NativeDialogAction::~NativeDialogAction() { timer_.Stop(); }

// Keeps the last mapped dialog in GTK's toplevel list. The scan runs before the deadline check, so
// a dialog that came too late is still cancelled.
void NativeDialogAction::Tick() {
  if (done_) {
    return;
  }
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* shown = nullptr;
  for (GList* each = windows; each != nullptr; each = each->next) {
    auto* window = static_cast<GtkWidget*>(each->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_mapped(window)) {
      shown = window;
    }
  }
  g_list_free(windows);
  // Once past the deadline, done_ makes every later tick do nothing. The Cancel response lets the
  // modal loop return.
  if (std::chrono::steady_clock::now() > deadline_) {
    done_ = true;
    ADD_FAILURE() << "no native dialog came, or it never had the keyboard";
    if (shown != nullptr) {
      gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
    }
    return;
  }
  if (shown == nullptr) {
    return;
  }
  // Waits for a later tick instead of acting, since simulated keys such as Escape reach only the
  // focused window.
  if (!gtk_window_has_toplevel_focus(GTK_WINDOW(shown))) {
    // No window manager hands it the keyboard on the virtual display; GTK then does so itself.
    gtk_window_present(GTK_WINDOW(shown));
    return;
  }
  // done_ is set before act_, so a tick firing while act_ runs or after it never acts twice.
  done_ = true;
  act_(shown);
}

// Aims at the button's centre on screen: its allocation within its GdkWindow plus that window's
// screen origin. With origin (100, 200) and allocation x 10, y 20, 80 by 30, it clicks at (150,
// 235).
void ClickDialogButton(GtkWidget* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
  // The assertion returns from this helper only; the caller goes on.
  ASSERT_NE(button, nullptr) << "no button for response " << response;
  GtkAllocation place;
  gtk_widget_get_allocation(button, &place);
  int left = 0;
  int top = 0;
  gdk_window_get_origin(gtk_widget_get_window(button), &left, &top);
  wxUIActionSimulator mouse;
  mouse.MouseMove(left + place.x + place.width / 2, top + place.y + place.height / 2);
  mouse.MouseClick();
}

// Handed-over events run first, then toolkit events and timers through the active loop (skipped
// when none is active), then one idle pass.
void RunPendingEvents() {
  wxTheApp->ProcessPendingEvents();
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    loop->YieldFor(wxEVT_CATEGORY_ALL);
  }
  wxTheApp->ProcessIdle();
}

// The condition is tested after every pass, before the deadline check, so a condition met on the
// last pass still counts.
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

// The old value is kept only when set, so the destructor unsets the variable rather than setting
// it empty.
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
  // Undoes the constructor in reverse order.
  SetPrompts(nullptr);
  std::filesystem::current_path(previousFolder_);
  if (previousConfigHome_) {
    ::setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// A failed start stops the test before its body; TearDown still runs, and EndProgram then does
// nothing.
void StartedProgramTest::SetUp() { ASSERT_TRUE(StartProgram()); }

void StartedProgramTest::TearDown() { EndProgram(); }

bool StartedProgramTest::StartProgram() {
  started = wxGetApp().OnInit();
  if (started) {
    RunPendingEvents();
  }
  return started;
}

// The answer is queued before Close, which is not forced and so lets the frame ask its question.
void StartedProgramTest::CloseMainWindow(int answer) {
  environment.prompts.answers.push_back(answer);
  Frame()->Close();
  RunPendingEvents();
}

// Close(true) is forced, so no handler can veto it. OnExit runs once all top-level windows are
// gone or ten seconds have passed.
void StartedProgramTest::EndProgram() {
  if (!started) {
    return;
  }
  if (wxWindow* frame = wxTheApp->GetTopWindow(); frame != nullptr) {
    frame->Close(true);
  }
  RunEventsUntil([] { return wxTopLevelWindows.IsEmpty(); });
  wxGetApp().OnExit();
  started = false;
}

// Null when the top window is not a CMainFrame. Form checks for this; List and Rows do not.
CMainFrame* StartedProgramTest::Frame() const {
  return dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
}

CMainFormDlg* StartedProgramTest::Form() const {
  return Frame() != nullptr ? Frame()->MainForm() : nullptr;
}

CFileListCtrl* StartedProgramTest::List() const { return Form()->m_fileListCtrl; }

std::vector<std::string> StartedProgramTest::Rows() const { return List()->ListedPaths(); }

std::vector<std::string> StartedProgramTest::SizeTexts() const {
  std::vector<std::string> sizes;
  for (int row = 0; row < List()->GetItemCount(); ++row) {
    sizes.push_back(List()->GetItemText(row, CFileListCtrl::kSizeColumn).utf8_string());
  }
  return sizes;
}

std::string StartedProgramTest::MakeFile(std::string_view name, std::string_view content) {
  const std::string path = environment.Files() / name;
  WriteFileBytes(path, content);
  return path;
}

}  // namespace wexolt::test_support
