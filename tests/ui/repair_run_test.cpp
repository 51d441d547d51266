// The repair run through the program's real windows: Repair on the main form, the folder choice,
// the progress dialog with its worker, the notice of packages and the closing message, on
// damaged files made here. The prompts are answered in place of the user; everything else is
// the program's own.
#include <wx/animate.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "salvage/output_naming.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"
#include "support/zip_fixture.h"
#include "ui/file_list_ctrl.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"
#include "ui/office_version_notice_dlg.h"
#include "ui/repair_progress_dlg.h"
#include "ui/status_list_ctrl.h"
#include "ui/window_test_support.h"

namespace wexolt::test_support {
namespace {

using Message = RecordingPrompts::Message;
using Clock = std::chrono::steady_clock;

constexpr char kNoWordNotice[] =
    "MS Office is not found on this computer; therefore, the repaired file(s) will have .txt "
    "format. To get the repaired file(s) in .doc or .docx format, repair the file(s) on the "
    "computer where MS Office is installed. ";
constexpr char kStopQuestion[] = "Do you want to Stop current process?";
constexpr char kSkipText[] =
    "Select diffrent save location  as destination path length is too big";

// Acts from inside whatever modal loop runs, as a user would: every few milliseconds it looks
// whether the next step's condition holds and, when it does, runs the step's action. A step that
// never comes fails the test and ends the modal dialogs, so that no test hangs.
class ModalScript final : public wxEvtHandler {
 public:
  struct Step {
    std::function<bool()> until;
    std::function<void()> action;
  };

  explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)), timer_(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    deadline_ = Clock::now() + std::chrono::seconds(60);
    timer_.Start(5);
  }
  ~ModalScript() override { timer_.Stop(); }

  bool Finished() const { return next_ == steps_.size(); }

 private:
  void Tick() {
    if (acting_ || Finished()) {
      return;
    }
    if (Clock::now() > deadline_) {
      ADD_FAILURE() << "step " << next_ << " of the script never came";
      next_ = steps_.size();
      for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
          dialog->EndModal(wxID_CANCEL);
        }
      }
      return;
    }
    if (!steps_[next_].until()) {
      return;
    }
    acting_ = true;
    const std::function<void()> action = steps_[next_].action;
    ++next_;
    action();
    acting_ = false;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool acting_ = false;
  Clock::time_point deadline_;
  wxTimer timer_;
};

template <class Dialog>
Dialog* ShownDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<Dialog*>(window); dialog != nullptr && dialog->IsShown()) {
      return dialog;
    }
  }
  return nullptr;
}

CRepairProgressDlg* Progress() { return ShownDialog<CRepairProgressDlg>(); }

void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
}

// Presses a key as the dialog's key hook sees it, from the control that has the focus.
void PressKey(wxWindow* control, int key) {
  wxKeyEvent press(wxEVT_CHAR_HOOK);
  press.m_keyCode = key;
  press.SetEventObject(control);
  control->ProcessWindowEvent(press);
}

// Whether a repair worker thread of this process is alive.
bool WorkerThreadAlive() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == CRepairProgressDlg::kWorkerThreadName) {
      return true;
    }
  }
  return false;
}

// A package whose central directory is lost and whose only salvage is its picture.
std::string PackageWithAPicture() {
  ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/media/image1.png", "\x89PNG\r\n\x1A\n picture bytes");
  return package.Finish(false);
}

// One 512-byte block of text, which the raw-text reading takes whole.
std::string TextBlock(std::string text) {
  text.resize(512, '\0');
  return text;
}

// What a row of the status list shows, and how its cells are drawn.
struct RowView {
  int image = -1;
  std::string path;
  std::string status;
  friend bool operator==(const RowView&, const RowView&) = default;
};

std::ostream& operator<<(std::ostream& out, const RowView& row) {
  return out << "{" << row.image << ", " << row.path << ", \"" << row.status << "\"}";
}

std::vector<RowView> RowsOf(const CStatusListCtrl& list) {
  std::vector<RowView> rows;
  for (int row = 0; row < list.RowCount(); ++row) {
    rows.push_back({list.RowImage(row), list.RowPath(row), list.RowStatus(row)});
  }
  return rows;
}

// The progress dialog as it stood when the run was over, before it was closed.
struct ResultView {
  std::vector<RowView> rows;
  std::vector<std::optional<wxColour>> pathColours;
  std::vector<std::optional<wxColour>> statusColours;
  std::string link;
  bool labelShown = false;
  bool linkShown = false;
  bool okShown = false;
  bool stopShown = true;
  bool animationShown = true;
  bool fileTextShown = true;
  std::string fileText = "unread";
  bool statusTextShown = true;
  int rowImages = 0;
};

ResultView ReadResultView(const CRepairProgressDlg& dialog) {
  ResultView view;
  const CStatusListCtrl& list = *dialog.m_statusList;
  view.rows = RowsOf(list);
  for (int row = 0; row < list.RowCount(); ++row) {
    view.pathColours.push_back(list.CellTextColour(row, CStatusListCtrl::kPathColumn));
    view.statusColours.push_back(list.CellTextColour(row, CStatusListCtrl::kStatusColumn));
  }
  view.link = dialog.m_savedLocationLink->GetLabelText().utf8_string();
  view.labelShown = dialog.m_savedLocationLabel->IsShown();
  view.linkShown = dialog.m_savedLocationLink->IsShown();
  view.okShown = dialog.m_okButton->IsShown();
  view.stopShown = dialog.m_stopButton->IsShown();
  view.animationShown = dialog.m_animation->IsShown();
  view.fileTextShown = dialog.m_fileText->IsShown();
  view.fileText = dialog.m_fileText->GetLabel().utf8_string();
  view.statusTextShown = dialog.m_statusText->IsShown();
  view.rowImages = list.RowImageCount();
  return view;
}

// A word processor that keeps the worker in the first file it is asked to open (of those that
// hold `heldText`) until released.
class HeldWordProcessor {
 public:
  explicit HeldWordProcessor(std::string heldText = "")
      : released_(release_.get_future().share()) {
    word_.Script().opens = [this, released = released_, heldText](const std::string& path) {
      const bool holds = ReadFileBytes(path).find(heldText) != std::string::npos;
      if (holds && !held_.exchange(true)) {
        released.wait();
      }
      return true;
    };
  }
  ~HeldWordProcessor() { Release(); }
  HeldWordProcessor(const HeldWordProcessor&) = delete;
  HeldWordProcessor& operator=(const HeldWordProcessor&) = delete;

  bool Held() const { return held_; }
  void Release() {
    if (!releasedOnce_.exchange(true)) {
      release_.set_value();
    }
  }

 private:
  RecordingWord word_;
  std::promise<void> release_;
  std::shared_future<void> released_;
  std::atomic<bool> held_{false};
  std::atomic<bool> releasedOnce_{false};
};

const wxColour kDoneColour(78, 0, 240);
const wxColour kFailedColour(255, 0, 0);

class RepairRunTest : public StartedProgramTest {
 protected:
  void SetUp() override {
    StartedProgramTest::SetUp();
    ASSERT_FALSE(WorkerThreadAlive());
  }

  void TearDown() override {
    EXPECT_FALSE(WorkerThreadAlive()) << "the worker outlived its dialog";
    // Whatever the engines made in the scratch area is gone again: no folder is left there.
    for (const auto& entry : std::filesystem::directory_iterator(temp_.PrivateFolder())) {
      EXPECT_FALSE(entry.is_directory()) << entry.path();
    }
    StartedProgramTest::TearDown();
  }

  // Lists the files through the form's Add command; the last one ends on top.
  void List(const std::vector<std::string>& paths) {
    environment.prompts.fileChoices.push_back(paths);
    Form()->OnAddFiles();
  }

  // Presses Repair with the destination chosen in the folder dialog, runs the script inside the
  // dialogs the run shows, and returns when Repair has returned.
  void Repair(std::optional<std::string> destination, std::vector<ModalScript::Step> steps = {}) {
    environment.prompts.folderChoices.push_back(std::move(destination));
    ModalScript script(std::move(steps));
    Click(Form()->m_repairButton);
    EXPECT_TRUE(script.Finished());
  }

  // The steps that wait for the end of the run, keep what the dialog shows then, and press OK.
  std::vector<ModalScript::Step> ReadResultAndClose(std::optional<ResultView>* result) {
    return {{[] { return Progress() != nullptr && !Progress()->m_bBusy; },
             [result] {
               *result = ReadResultView(*Progress());
               Click(Progress()->m_okButton);
             }}};
  }

  std::string RunFolder() const {
    return destination_.Path() + "/Rec_" + GetDateText() + "/";
  }

  PrivateTempScope temp_;
  ScratchFolder destination_;
};

TEST_F(RepairRunTest, ARunFromAnEmptyListToTheResultViewLeavesOneFolderPerSalvagedFile) {
  const std::string words = MakeFile("words.doc", TextBlock("the file's own words"));
  const std::string package = MakeFile("letter.docx", PackageWithAPicture());
  List({package, words});
  ASSERT_EQ(Rows(), (std::vector<std::string>{words, package}));
  // The binary engine cannot make its scratch folder: a binary file gives no raw text and fails,
  // while the package keeps its picture.
  WriteFileBytes(temp_.PrivateFolder() + "qiltemp", "in the way");
  Frame()->m_pImageControl = nullptr;

  std::optional<ResultView> result;
  std::vector<std::string> noticeRows;
  std::vector<ModalScript::Step> steps = {
      {[] { return ShownDialog<COfficeVersionNoticeDlg>() != nullptr; },
       [&] {
         // The notice comes over the progress dialog before the closing message.
         auto* notice = ShownDialog<COfficeVersionNoticeDlg>();
         EXPECT_TRUE(notice->IsModal());
         EXPECT_TRUE(Progress() != nullptr && Progress()->m_bBusy);
         for (long row = 0; row < notice->m_fileList->GetItemCount(); ++row) {
           noticeRows.push_back(notice->m_fileList->GetItemText(row).utf8_string());
         }
         EXPECT_EQ(environment.prompts.messages.size(), 1U);
         Click(notice->FindWindow(wxID_OK));
       }}};
  for (ModalScript::Step& step : ReadResultAndClose(&result)) {
    steps.push_back(std::move(step));
  }
  Repair(destination_.Path(), std::move(steps));

  EXPECT_EQ(environment.prompts.folderRequests,
            std::vector<std::string>{"Select the destination folder to save the file:"});
  EXPECT_EQ(Frame()->m_pImageControl, &Form()->m_imageControl);
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{kNoWordNotice, wxOK},
                                  {"Repairing process has been done.", wxOK}}));
  EXPECT_EQ(noticeRows, std::vector<std::string>{package});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows,
            (std::vector<RowView>{{2, words, "Failed"}, {1, package, "Done"}}));
  EXPECT_EQ(result->statusColours,
            (std::vector<std::optional<wxColour>>{kFailedColour, kDoneColour}));
  EXPECT_EQ(result->pathColours, (std::vector<std::optional<wxColour>>(2)));
  EXPECT_EQ(result->rowImages, 3);
  EXPECT_EQ(result->link, RunFolder());
  EXPECT_TRUE(result->labelShown);
  EXPECT_TRUE(result->linkShown);
  EXPECT_TRUE(result->okShown);
  EXPECT_FALSE(result->stopShown);
  EXPECT_FALSE(result->animationShown);
  EXPECT_FALSE(result->fileTextShown);
  EXPECT_EQ(result->fileText, "");
  EXPECT_FALSE(result->statusTextShown);

  // What the engines wrote, each file in its own folder; the failed one left none.
  EXPECT_FALSE(std::filesystem::exists(RunFolder() + "words.doc"));
  EXPECT_EQ(ReadFileBytes(RunFolder() + "letter.docx/Media/image1.png"),
            "\x89PNG\r\n\x1A\n picture bytes");
  // The form's list is as it was.
  EXPECT_EQ(Rows(), (std::vector<std::string>{words, package}));
  EXPECT_EQ(Progress(), nullptr);
}

TEST_F(RepairRunTest, FilesOfOneNameGetNumberedFoldersAndAnOverlongFolderSkipsItsRow) {
  const std::string first = MakeFile("same.doc", TextBlock("words of the first"));
  std::filesystem::create_directory(environment.Files() / "other");
  const std::string second = environment.Files() / "other/same.doc";
  WriteFileBytes(second, TextBlock("words of the second"));
  // A name that makes its folder one character longer than the limit.
  const std::size_t runCharacters = platform::CountCharacters(RunFolder());
  const std::string longName(246 - runCharacters - 1, 'n');
  const std::string longFile = MakeFile(longName, TextBlock("never run"));
  List({longFile, second, first});

  std::optional<ResultView> result;
  Repair(destination_.Path() + "/", ReadResultAndClose(&result));

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows, (std::vector<RowView>{{1, first, "Done"},
                                                {1, second, "Done"},
                                                {0, kSkipText, ""}}));
  EXPECT_EQ(result->pathColours, (std::vector<std::optional<wxColour>>(3)));
  EXPECT_EQ(result->link, RunFolder()) << "no doubled separator";
  EXPECT_EQ(ReadFileBytes(RunFolder() + "same.doc/same.doc_RAW.doc.txt"), "words of the first");
  EXPECT_EQ(ReadFileBytes(RunFolder() + "same.doc(0)/same.doc_RAW.doc.txt"),
            "words of the second");
  EXPECT_FALSE(std::filesystem::exists(RunFolder() + longName));
  EXPECT_EQ(environment.prompts.messages.back(),
            (Message{"Repairing process has been done.", wxOK}));
}

TEST_F(RepairRunTest, TheNoticeListsThePackagesLastProcessedOnTop) {
  const std::string a = MakeFile("a.docx", PackageWithAPicture());
  const std::string b = MakeFile("b.docm", PackageWithAPicture());
  const std::string c = MakeFile("c.dotx", PackageWithAPicture());
  const std::string words = MakeFile("words.doc", TextBlock("no package"));
  List({words, c, b, a});

  std::vector<std::string> noticeRows;
  std::optional<ResultView> result;
  std::vector<ModalScript::Step> steps = {
      {[] { return ShownDialog<COfficeVersionNoticeDlg>() != nullptr; },
       [&] {
         auto* notice = ShownDialog<COfficeVersionNoticeDlg>();
         for (long row = 0; row < notice->m_fileList->GetItemCount(); ++row) {
           noticeRows.push_back(notice->m_fileList->GetItemText(row).utf8_string());
         }
         // Enter closes it wherever the focus is.
         PressKey(notice->m_fileList, WXK_RETURN);
       }}};
  for (ModalScript::Step& step : ReadResultAndClose(&result)) {
    steps.push_back(std::move(step));
  }
  Repair(destination_.Path(), std::move(steps));

  EXPECT_EQ(noticeRows, (std::vector<std::string>{c, b, a}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows.size(), 4U);
}

// The word processor holds the first file until the user has tried the keys and pressed Stop.
TEST_F(RepairRunTest, AStopDuringTheFirstFileLetsItFinishAndLeavesTheRestPending) {
  HeldWordProcessor word;
  const std::vector<std::string> files = {MakeFile("c.doc", TextBlock("third")),
                                          MakeFile("b.doc", TextBlock("second")),
                                          MakeFile("a.doc", TextBlock("first"))};
  List(files);
  const std::vector<std::string> rows = Rows();

  std::optional<bool> closedByEscapeAfterwards;
  std::optional<ResultView> result;
  const auto keysAndStop = [&] {
    CRepairProgressDlg* dialog = Progress();
    // Enter and Escape do nothing while the run is busy, a close request asks to stop.
    PressKey(dialog->m_stopButton, WXK_RETURN);
    PressKey(dialog->m_stopButton, WXK_NUMPAD_ENTER);
    PressKey(dialog->m_statusList, WXK_ESCAPE);
    EXPECT_TRUE(environment.prompts.messages.empty());
    environment.prompts.answers = {wxNO, wxYES};
    dialog->Close();
    EXPECT_FALSE(dialog->m_bStopRequested);
    EXPECT_TRUE(dialog->m_stopButton->IsEnabled());
    Click(dialog->m_stopButton);
    EXPECT_TRUE(dialog->m_bStopRequested);
    EXPECT_FALSE(dialog->m_stopButton->IsEnabled());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(dialog->m_statusList->RowStatus(0), "Processing...");
    word.Release();
  };
  Repair(destination_.Path(),
         {{[&] {
            return word.Held() && Progress() != nullptr &&
                   Progress()->m_statusList->RowStatus(0) == "Processing...";
          },
           keysAndStop},
          {[] { return Progress() != nullptr && !Progress()->m_bBusy; },
           [&] {
             result = ReadResultView(*Progress());
             // After the run Escape does nothing either; Enter closes the dialog.
             PressKey(Progress()->m_okButton, WXK_ESCAPE);
             closedByEscapeAfterwards = !Progress()->IsModal();
             PressKey(Progress()->m_okButton, WXK_RETURN);
           }}});

  // The word processor is there: no notice about it, and no notice of packages.
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{kStopQuestion, wxYES_NO},
                                  {kStopQuestion, wxYES_NO},
                                  {"Process stopped by user.", wxOK}}));
  EXPECT_EQ(closedByEscapeAfterwards, false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows,
            (std::vector<RowView>{{1, rows[0], "Done"}, {0, rows[1], ""}, {0, rows[2], ""}}));
  EXPECT_TRUE(std::filesystem::exists(RunFolder() + "a.doc"));
  EXPECT_FALSE(std::filesystem::exists(RunFolder() + "b.doc"));
  EXPECT_FALSE(std::filesystem::exists(RunFolder() + "c.doc"));
}

TEST_F(RepairRunTest, RepairRefusesAnEmptyListAndAnOpenWordProcessorWindowBeforeAnyFolder) {
  const auto sendRepairCommand = [&](int way) {
    switch (way) {
      case 0:
        Click(Form()->m_repairButton);
        break;
      case 1: {
        wxCommandEvent command(wxEVT_MENU, kIdRepair);
        Frame()->ProcessWindowEvent(command);
        break;
      }
      default: {
        wxCommandEvent step(wxEVT_BUTTON, CMainFormDlg::kRepairStepId);
        Form()->ProcessWindowEvent(step);
      }
    }
  };
  for (int way = 0; way < 3; ++way) {
    sendRepairCommand(way);
  }
  const Message empty{"Please add MS Word file(s).", wxOK};
  EXPECT_EQ(environment.prompts.messages, (std::vector<Message>{empty, empty, empty}));

  List({MakeFile("a.doc")});
  RecordingWord word;
  word.StartStrayInstance();
  environment.prompts.messages.clear();
  sendRepairCommand(0);
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{
                {"Please, close all MS Word instance(s) and run the process again.", wxOK}}));
  EXPECT_TRUE(environment.prompts.folderRequests.empty());
  EXPECT_TRUE(std::filesystem::is_empty(destination_.Path()));
}

TEST_F(RepairRunTest, ADestinationThisPlatformCannotUseEndsTheCommandWithoutAFolder) {
  List({MakeFile("a.doc")});
  const struct {
    std::optional<std::string> choice;
    std::vector<Message> messages;
  } cases[] = {
      {std::nullopt, {}},
      {"", {{"Please select valid path", wxOK}}},
      {"relative/folder", {{"Please select valid path", wxOK}}},
      {"smb://server/share", {{"Please select valid path", wxOK}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice.value_or("cancelled"));
    environment.prompts.messages.clear();
    Frame()->m_pImageControl = nullptr;
    Repair(c.choice);
    EXPECT_EQ(environment.prompts.messages, c.messages);
    EXPECT_EQ(Frame()->m_pImageControl, &Form()->m_imageControl);
  }
  EXPECT_TRUE(std::filesystem::is_empty(destination_.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(environment.AppFolder().Path()));
}

// The dialog made and shown as Repair does, but torn down while its worker is held in a file.
TEST_F(RepairRunTest, ADialogThatGoesWhileBusyStopsAndJoinsItsWorker) {
  HeldWordProcessor word;
  const std::string runFolder = destination_.Path() + "/run/";
  {
    auto dialog = std::make_unique<CRepairProgressDlg>();
    dialog->m_strRunFolder = runFolder;
    dialog->m_paths = {MakeFile("a.doc", TextBlock("a")), MakeFile("b.doc", TextBlock("b"))};
    dialog->Show();
    ASSERT_TRUE(RunEventsUntil([&] { return word.Held(); }));
    EXPECT_TRUE(WorkerThreadAlive());
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      word.Release();
    });
    dialog.reset();
    releaser.join();
  }
  EXPECT_FALSE(WorkerThreadAlive());
  // The file in hand was finished; no other was started.
  EXPECT_TRUE(std::filesystem::exists(runFolder + "a.doc"));
  EXPECT_FALSE(std::filesystem::exists(runFolder + "b.doc"));
  RunPendingEvents();
}

class NoWorkerProgressDlg final : public CRepairProgressDlg {
 protected:
  bool StartWorker() override { return false; }
};

TEST_F(RepairRunTest, AWorkerThatCannotStartEndsTheRunWithItsClosingMessage) {
  NoWorkerProgressDlg dialog;
  dialog.m_strRunFolder = destination_.Path() + "/";
  dialog.m_paths = {MakeFile("a.doc")};
  std::optional<ResultView> result;
  ModalScript script(ReadResultAndClose(&result));
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->rows, (std::vector<RowView>{{0, dialog.m_paths[0], ""}}));
  EXPECT_TRUE(result->okShown);
  EXPECT_EQ(result->link, destination_.Path() + "/");
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{"Repairing process has been done.", wxOK}}));
}

// A dialog whose run never starts: the test makes the worker's calls itself.
class IdleProgressDlg final : public CRepairProgressDlg {
 protected:
  bool StartWorker() override { return true; }
};

TEST_F(RepairRunTest, TheEnginesStatusTextAndProgressReachTheDialogFromAnotherThread) {
  IdleProgressDlg dialog;
  dialog.m_strRunFolder = destination_.Path() + "/";
  dialog.Show();
  RunPendingEvents();
  EXPECT_EQ(dialog.m_statusText->GetLabelText(), "Please wait...");

  // Texts set faster than they are shown: the last one is shown, and so is each one set after.
  platform::StatusWindow& status = *dialog.StatusText();
  std::thread([&] {
    status.SetText("Reading the file...");
    status.SetText("Extracting Text...");
  }).join();
  EXPECT_EQ(status.GetText(), "Extracting Text...");
  EXPECT_TRUE(RunEventsUntil(
      [&] { return dialog.m_statusText->GetLabelText() == "Extracting Text..."; }));
  std::thread([&] { status.SetText("Saving..."); }).join();
  EXPECT_TRUE(RunEventsUntil([&] { return dialog.m_statusText->GetLabelText() == "Saving..."; }));

  // The bar shows the position within the range; a step past the top starts over from the
  // bottom, and a range the wrong way round still gives the bar a range it takes.
  platform::ProgressBar& bar = *dialog.ProgressBar();
  const auto gauge = [&] {
    return std::pair(dialog.m_progressBar->GetRange(), dialog.m_progressBar->GetValue());
  };
  const struct {
    const char* title;
    std::function<void()> calls;
    std::pair<int, int> shown;  // range, value
  } cases[] = {
      {"range and position", [&] { bar.SetRange(100, 130); bar.SetPosition(115); }, {30, 15}},
      {"a step", [&] { bar.StepIt(); }, {30, 25}},
      {"a step past the top", [&] { bar.StepIt(); }, {30, 0}},
      {"a reversed range", [&] { bar.SetRange(50, 10); }, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::thread(c.calls).join();
    EXPECT_TRUE(RunEventsUntil([&] { return gauge() == c.shown; }))
        << gauge().first << ", " << gauge().second;
  }
}

TEST_F(RepairRunTest, TheSavedLocationOpensTheRunFolderAndAStatusWordIsHandedToTheDesktop) {
  List({MakeFile("a.doc", TextBlock("words")), MakeFile("b.doc", TextBlock("words"))});
  std::vector<std::string> openedFromList;
  Repair(destination_.Path(),
         {{[] { return Progress() != nullptr && !Progress()->m_bBusy; },
           [&] {
             CRepairProgressDlg* dialog = Progress();
             wxHyperlinkEvent link(dialog->m_savedLocationLink, dialog->m_savedLocationLink->GetId(),
                                   dialog->m_savedLocationLink->GetURL());
             dialog->m_savedLocationLink->ProcessWindowEvent(link);
             CStatusListCtrl* list = dialog->m_statusList;
             dialog->m_statusList->SetRowStatus(1, "");
             // Clicks as the user does, through the display server: the emptied status cell
             // of the second row and the path of the first open nothing, the first row's status
             // word opens.
             wxUIActionSimulator user;
             const auto click = [&](int row, int column) {
               const wxRect cell =
                   list->GetItemRect(list->ItemOfRow(row), list->GetColumn(column));
               user.MouseMove(list->GetMainWindow()->ClientToScreen(
                   cell.GetPosition() + wxPoint(4, cell.height / 2)));
               user.MouseClick();
               // Far enough apart in time that no two clicks make a double click.
               RunEventsUntil([] { return false; }, std::chrono::milliseconds(600));
             };
             click(1, CStatusListCtrl::kStatusColumn);
             click(0, CStatusListCtrl::kPathColumn);
             click(0, CStatusListCtrl::kStatusColumn);
             RunEventsUntil([&] { return environment.prompts.openedPaths.size() >= 2; });
             openedFromList = environment.prompts.openedPaths;
             Click(dialog->m_okButton);
           }}});

  EXPECT_EQ(openedFromList, (std::vector<std::string>{RunFolder(), "Done"}));
  EXPECT_TRUE(environment.prompts.openedAddresses.empty());
}

TEST_F(RepairRunTest, TheListFollowsTheFileInHandDownALongRun) {
  HeldWordProcessor word("the file at the bottom");
  // Listed first, the held file ends at the bottom, far below the rows the list can show.
  std::vector<std::string> files = {MakeFile("held.doc", TextBlock("the file at the bottom"))};
  for (int i = 0; i < 24; ++i) {
    const std::string number = std::to_string(i);
    files.push_back(MakeFile("f" + number + ".doc", TextBlock("words")));
  }
  List(files);
  const int last = static_cast<int>(files.size()) - 1;

  std::optional<bool> lastRowShown;
  std::optional<bool> firstRowShown;
  Repair(destination_.Path(),
         {{[&] {
            return word.Held() && Progress() != nullptr &&
                   Progress()->m_statusList->RowStatus(last) == "Processing...";
          },
           [&] {
             CStatusListCtrl* list = Progress()->m_statusList;
             const auto shown = [&](int row) {
               const wxRect rect = list->GetItemRect(list->ItemOfRow(row));
               return !rect.IsEmpty() && wxRect(list->GetClientSize()).Contains(rect);
             };
             RunEventsUntil([&] { return shown(last); }, std::chrono::seconds(2));
             lastRowShown = shown(last);
             firstRowShown = shown(0);
             word.Release();
           }},
          {[] { return Progress() != nullptr && !Progress()->m_bBusy; },
           [] { Click(Progress()->m_okButton); }}});

  EXPECT_EQ(lastRowShown, true);
  EXPECT_EQ(firstRowShown, false);
}

}  // namespace
}  // namespace wexolt::test_support
