// The main window: title, size limit, the close question, the placement kept between starts,
// help, the keys it takes from the form, and the pop-up timer.
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop.h"
#include "ui/artwork.h"
#include "ui/document_view.h"
#include "ui/file_list_ctrl.h"
#include "ui/help_viewer.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"
#include "ui/program_settings.h"
#include "ui/user_prompts.h"
#include "ui/window_test_support.h"

namespace wexolt::test_support {
namespace {

// Dispatches a menu command straight through the window's handlers. ProcessWindowEvent runs them
// synchronously, so anything they record is visible on return, though events they post still need
// RunPendingEvents.
void SendCommand(wxWindow* window, int id) {
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(window);
  window->ProcessWindowEvent(command);
}

using MainFrameTest = StartedProgramTest;

TEST_F(MainFrameTest, KeepsItsTitleAndFormThroughNewDocumentAndNeverShrinksBelowItsMinimum) {
  const std::string file = MakeFile("kept.doc");
  environment.prompts.fileChoices.push_back(std::vector<std::string>{file});
  Form()->OnAddFiles();
  // The form pointer is kept to check below that New Document keeps the same form object rather
  // than making a new one.
  const CMainFormDlg* form = Form();

  SendCommand(Frame(), kIdNewDocument);
  // Runs any events the New Document handler posted, so the title, form and rows are checked after
  // all of its work.
  RunPendingEvents();
  EXPECT_EQ(Frame()->GetTitle(), "Wexolt for Word");
  EXPECT_EQ(Form(), form);
  EXPECT_EQ(Rows(), std::vector<std::string>{file});

  // 300 by 200 is asked for on purpose, below the frame's minimum. The wait lets layout settle,
  // which is when the form fills the client area, before the size is read.
  Frame()->SetSize(300, 200);
  RunEventsUntil([&] { return Form()->GetSize() == Frame()->GetClientSize(); });
  EXPECT_GE(Frame()->GetSize().x, CMainFrame::kMinWidth);
  EXPECT_GE(Frame()->GetSize().y, CMainFrame::kMinHeight);
}

TEST_F(MainFrameTest, CloseAsksAndNoKeepsTheWindowAndYesClosesIt) {
  // The weak reference clears itself when the frame is destroyed, so the test can see the close
  // without keeping a dangling pointer.
  const wxWeakRef<wxWindow> frame(Frame());
  CloseMainWindow(wxNO);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<RecordingPrompts::Message>{{"Do you really want to exit?", wxYES_NO}}));

  CloseMainWindow(wxYES);
  // Destruction after Yes is deferred to the event loop, so the test waits until the reference has
  // cleared.
  EXPECT_TRUE(RunEventsUntil([&] { return !frame; }));
  // The second close asked the question again, so there are two messages in all.
  EXPECT_EQ(environment.prompts.messages.size(), 2U);
}

// The real question, answered as the user does: GTK's box can also be left with Escape, which
// is no Yes.
TEST_F(MainFrameTest, TheRealCloseQuestionClosesOnlyOnYes) {
  // The recording prompts are swapped for the desktop ones so that the native GTK box really
  // appears; they are put back at the end for the rest of the fixture.
  DesktopPrompts desktop;
  SetPrompts(&desktop);
  const wxWeakRef<wxWindow> frame(Frame());
  const struct {
    const char* title;
    std::function<void(GtkWidget*)> answer;
    bool closes;
  } ways[] = {
      {"Escape", [](GtkWidget*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, false},
      {"No", [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_NO); }, false},
      {"Yes", [](GtkWidget* box) { ClickDialogButton(box, GTK_RESPONSE_YES); }, true},
  };
  // The order matters: Escape and No leave the frame for the next pass, and Yes comes last because
  // it destroys the frame.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.title);
    ASSERT_TRUE(frame);
    // The answer is armed before Close because the question is asked inside Close. Done afterwards
    // confirms that the answer was given while the box was up.
    NativeDialogAction action(way.answer);
    frame->Close();
    EXPECT_TRUE(action.Done());
    if (way.closes) {
      EXPECT_TRUE(RunEventsUntil([&] { return !frame; }));
    } else {
      // Lets any deferred destruction happen, so that a frame which wrongly closed is caught by
      // the next line.
      RunPendingEvents();
      ASSERT_TRUE(frame);
      EXPECT_TRUE(frame->IsShown());
    }
  }
  SetPrompts(&environment.prompts);
}

TEST_F(MainFrameTest, PlacementIsSavedOnCloseAndRestoredAtTheNextStart) {
  // The look held at the first start. A different value is written into the settings below to
  // prove that the stored look is read back.
  EXPECT_EQ(Frame()->m_nLookId, 32838);
  Frame()->SetSize(wxRect(40, 30, 720, 560));
  RunEventsUntil([&] { return Form()->GetSize() == Frame()->GetClientSize(); });
  // The size kept for comparison is the one the frame reports after layout, not the one asked for.
  const wxSize size = Frame()->GetSize();
  CloseMainWindow(wxYES);
  // The settings file is opened only after the program has ended, once the close has written the
  // placement.
  EndProgram();

  // The settings file holds the placement; a look stored there is read at the next start.
  {
    // The block ends this wxFileConfig before StartProgram; its destructor flushes the written
    // look to the file.
    wxFileConfig settings(wxEmptyString, wxEmptyString,
                          wxString::FromUTF8(SettingsFilePath(SettingsFolder())), wxEmptyString,
                          wxCONFIG_USE_LOCAL_FILE);
    EXPECT_TRUE(settings.HasGroup("Persistent_Options"));
    settings.Write(kApplicationLookKey, 32841L);
  }
  ASSERT_TRUE(StartProgram());
  // The size measured before the close must come back at the next start.
  EXPECT_EQ(Frame()->GetSize(), size);
  EXPECT_EQ(Frame()->m_nLookId, 32841);
}

TEST_F(MainFrameTest, HelpWithoutTheBookNamesItsFileAndWithTheBookOpensTheViewer) {
  // The application folder ends with a separator, so the help book's name can be appended to it
  // directly.
  EXPECT_EQ(g_strAppFolder, environment.AppFolder().Path() + "/");
  SendCommand(Frame(), kIdHelp);
  // The menu command and the form's help command each report the missing book, giving two
  // identical messages and still one top-level window.
  Form()->OnSoftwareHelp();
  const RecordingPrompts::Message missing{
      "Wexolt for Word.htb file not exist, please reinstall software ", wxOK};
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<RecordingPrompts::Message>{missing, missing}));
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1U);

  // The book the build makes next to the program.
  const std::string book = std::string(WEXOLT_PROGRAM_FOLDER) + "/" + kHelpBookFileName;
  WriteFileBytes(environment.AppFolder() / kHelpBookFileName, ReadFileBytes(book));
  Frame()->SetSize(wxRect(300, 200, 700, 560));
  // The frame is moved to a known place and the test waits for it there, so the viewer's centring
  // is measured against a settled position.
  RunEventsUntil([&] { return Frame()->GetScreenRect().GetPosition() == wxPoint(300, 200); });
  Frame()->WinHelp(0, 0);
  EXPECT_TRUE(RunEventsUntil([] { return wxTopLevelWindows.GetCount() == 2; }));
  // Opening the viewer adds no message: the count stays at the two from before.
  EXPECT_EQ(environment.prompts.messages.size(), 2U);

  // The viewer stands over the main window, whole on the screen.
  wxWindow* viewer = wxTopLevelWindows.GetLast()->GetData();
  ASSERT_NE(viewer, Frame());
  RunEventsUntil([&] { return viewer->IsShownOnScreen(); });
  // Centre is the top-left corner plus half the size. For example, at 300,200 with 700 by 560 this
  // gives 650,480. The tolerance of 2 allows for rounding of odd halves.
  const wxPoint frameCentre = Frame()->GetScreenRect().GetPosition() + Frame()->GetSize() / 2;
  const wxRect viewerRect = viewer->GetScreenRect();
  const wxPoint viewerCentre = viewerRect.GetPosition() + viewerRect.GetSize() / 2;
  EXPECT_NEAR(viewerCentre.x, frameCentre.x, 2);
  EXPECT_NEAR(viewerCentre.y, frameCentre.y, 2);
  EXPECT_TRUE(wxDisplay(Frame()).GetGeometry().Contains(viewerRect));
}

TEST_F(MainFrameTest, DeleteAndCtrlOReachTheFormFromTheFileListButNotFromItsButtons) {
  const std::vector<std::string> files = {MakeFile("a.doc"), MakeFile("b.doc")};
  environment.prompts.fileChoices.push_back(files);
  Form()->OnAddFiles();
  // Row 0 is selected so that Delete has a row to remove.
  List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

  wxKeyEvent fromButton(wxEVT_CHAR_HOOK);
  fromButton.m_keyCode = 'O';
  fromButton.m_controlDown = true;
  fromButton.SetEventObject(Form()->m_addButton);
  EXPECT_TRUE(Form()->m_addButton->ProcessWindowEvent(fromButton));
  // The single request is the one OnAddFiles made above; Ctrl+O from the button was handled
  // without asking for files.
  EXPECT_TRUE(environment.prompts.fileRequests.size() == 1U);

  wxKeyEvent deleteFromList(wxEVT_CHAR_HOOK);
  deleteFromList.m_keyCode = WXK_DELETE;
  deleteFromList.SetEventObject(List());
  List()->ProcessWindowEvent(deleteFromList);
  // The rows were b, a, because the last file added ends on top. Deleting the selected row 0
  // leaves only a.
  EXPECT_EQ(Rows(), std::vector<std::string>{files[0]});

  SendCommand(Frame(), kIdAddFiles);
  ASSERT_EQ(environment.prompts.fileRequests.size(), 2U);
  EXPECT_EQ(environment.prompts.fileRequests[1].title, "Select file(s)");
  EXPECT_EQ(environment.prompts.fileRequests[1].filter,
            "Document Files (*.doc,*.dot,*.docx,*.docm,*.dotx,*.dotm)|"
            "*.doc;*.dot;*.docx;*.docm;*.dotx;*.dotm|All Files (*.*)|*.*");
}

// Keys as the user types them, through the display server, after a click in the list: on GTK
// they come from the list's inner window.
TEST_F(MainFrameTest, KeysTypedInTheFileListReachTheMainWindowAndTheListButNotFromAButton) {
  const std::vector<std::string> files = {MakeFile("a.doc"), MakeFile("b.doc"), MakeFile("c.doc")};
  environment.prompts.fileChoices.push_back(files);
  Form()->OnAddFiles();
  // The counter is bound dynamically, so it runs before the frame's own handler. Skip lets that
  // handler still run.
  int newDocuments = 0;
  Frame()->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        ++newDocuments;
        event.Skip();
      }, kIdNewDocument);
  Frame()->Raise();
  // Input is simulated only after the frame is active, so the display server delivers it to this
  // window.
  RunEventsUntil([&] { return Frame()->IsActive(); });

  wxUIActionSimulator user;
  wxRect row;
  ASSERT_TRUE(List()->GetItemRect(1, row));
  // Clicks 20 px into row 1 at half its height, in screen coordinates.
  user.MouseMove(List()->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2)));
  user.MouseClick();
  const auto focusedRow = [&] {
    return List()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  };
  // On GTK the focus lands on the list's inner window, so the check is IsDescendant rather than
  // equality.
  ASSERT_TRUE(RunEventsUntil([&] {
    return wxWindow::FindFocus() != nullptr && List()->IsDescendant(wxWindow::FindFocus()) &&
           focusedRow() == 1;
  }));

  // Each key gets at most two seconds for its effect to appear.
  const auto type = [&](int key, int modifiers, const std::function<bool()>& done) {
    user.Char(key, modifiers);
    return RunEventsUntil(done, std::chrono::seconds(2));
  };
  EXPECT_TRUE(type('o', wxMOD_CONTROL, [&] { return environment.prompts.fileRequests.size() == 2; }))
      << "Ctrl+O";
  EXPECT_TRUE(type('n', wxMOD_CONTROL, [&] { return newDocuments == 1; })) << "Ctrl+N";
  // Rows are c, b, a; Up moves the focus from b to c.
  EXPECT_TRUE(type(WXK_UP, wxMOD_NONE, [&] { return focusedRow() == 0; })) << "Up";
  // Delete removes c, the focused row, leaving b, a.
  EXPECT_TRUE(type(WXK_DELETE, wxMOD_NONE, [&] { return Rows().size() == 2; })) << "Delete";
  EXPECT_EQ(Rows(), (std::vector<std::string>{files[1], files[0]}));

  Form()->m_addButton->SetFocus();
  ASSERT_TRUE(RunEventsUntil([&] { return wxWindow::FindFocus() == Form()->m_addButton; }));
  user.Char('o', wxMOD_CONTROL);
  // There is nothing to wait for, so the test lets 300 ms of events run and then checks that no
  // third request came.
  RunEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(environment.prompts.fileRequests.size(), 2U);
}

// The pop-up timer on the program's own desktop, where a fake server's windows stand in for
// the word processor's.
TEST_F(MainFrameTest, TimerArmedFromAWorkerClosesPopupsAndHidesTheWordWindowUntilKilled) {
  platform::ServerDesktop& desktop = platform::SystemDesktop();
  std::vector<platform::WindowHandle> closed;
  // The process's second callback receives each window the timer closes, records it, and removes
  // it from the desktop.
  const platform::ProcessId server = desktop.AddProcess(
      {[](int) {}, [&](platform::WindowHandle window) {
         closed.push_back(window);
         desktop.RemoveWindow(window);
       }});
  const platform::WindowHandle firstRepairs = desktop.AddWindow(server, "", "Show Repairs");
  const platform::WindowHandle secondRepairs = desktop.AddWindow(server, "", "Show Repairs");
  const platform::WindowHandle notice = desktop.AddWindow(server, "", "Microsoft Office Word");
  const platform::WindowHandle word = desktop.AddWindow(server, "OpusApp", "Document1");
  const platform::WindowHandle other = desktop.AddWindow(server, "", "Something else");

  // The timer is armed from a separate, already joined thread; its effects appear only as the main
  // loop runs events.
  std::thread([&] { Frame()->SetPopupTimer(); }).join();
  EXPECT_TRUE(RunEventsUntil([&] { return closed.size() == 3 && !desktop.IsWindowVisible(word); }));
  EXPECT_EQ(closed, (std::vector<platform::WindowHandle>{firstRepairs, notice, secondRepairs}));
  // A window with an unrelated title is left alone.
  EXPECT_TRUE(desktop.IsWindowVisible(other));

  // The timer is stopped from another thread too, and the test waits until the frame reports it
  // stopped.
  std::thread([&] { Frame()->KillPopupTimer(); }).join();
  EXPECT_TRUE(RunEventsUntil([&] { return !Frame()->IsPopupTimerRunning(); }));
  const platform::WindowHandle late = desktop.AddWindow(server, "", "Show Repairs");
  // After 100 ms a pop-up added late is still visible, because the stopped timer closes nothing.
  RunEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(desktop.IsWindowVisible(late));

  // Removes the windows the timer did not close, so the desktop is left without them.
  for (const platform::WindowHandle window : {word, other, late}) {
    desktop.RemoveWindow(window);
  }
}

}  // namespace
}  // namespace wexolt::test_support
