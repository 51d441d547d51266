// The main form: adding, dropping and removing files, the layout, the keys and the banner's
// hot areas, on the form the program's start-up made.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/statbmp.h>
#include <wx/statline.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/file_list_ctrl.h"
#include "ui/main_form.h"
#include "ui/main_frame.h"
#include "ui/product_links.h"
#include "ui/system_image_list.h"
#include "ui/user_prompts.h"
#include "ui/window_test_support.h"

namespace wexolt::test_support {
namespace {

using Message = RecordingPrompts::Message;
using MainFormTest = StartedProgramTest;

TEST_F(MainFormTest, AddPutsEachChoiceOnTopAndReportsDuplicatesAndMissingFiles) {
  const std::string a = MakeFile("A.doc", "12345");
  const std::string b = MakeFile("B.docx", "");
  const std::string upperA = MakeFile("a.doc", "x");
  const std::string missing = environment.Files() / "gone.doc";
  const std::string pipe = environment.Files() / "pipe.doc";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  // Three Add actions in turn: the first chooses A.doc and B.docx, the second is cancelled
  // (nullopt), and the third brings five paths.
  environment.prompts.fileChoices.push_back(std::vector<std::string>{a, b});
  environment.prompts.fileChoices.push_back(std::nullopt);
  // B.docx is already listed and the second a.doc repeats the first in the same choice, so both
  // are reported. The missing path is refused with an error icon. a.doc and A.doc differ in case,
  // and both are kept.
  environment.prompts.fileChoices.push_back(std::vector<std::string>{b, upperA, missing, pipe, upperA});
  Form()->OnAddFiles();
  Form()->OnAddFiles();
  Form()->OnAddFiles();

  // Each new file goes on top, so the list reads newest first: the pipe, a.doc, then B.docx and
  // A.doc from the first choice, in reverse.
  EXPECT_EQ(Rows(), (std::vector<std::string>{pipe, upperA, b, a}));
  // The pipe cannot be read as a file: it is listed with an empty size.
  EXPECT_EQ(SizeTexts(), (std::vector<std::string>{"", "1", "0", "5"}));
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{b + " allready exist in the list.", wxOK},
                                  {"Invalid file path - " + missing, wxOK | wxICON_ERROR},
                                  {upperA + " allready exist in the list.", wxOK}}));
}

// The real file chooser: GTK compares names case-sensitively, and the filter's patterns must
// still find document names in any letter case.
TEST_F(MainFormTest, TheChoosersDocumentFilterFindsNamesInAnyLetterCase) {
  // Only the filter string is taken from the recorded request. The real chooser is then shown with
  // it through DesktopPrompts.
  Form()->OnAddFiles();
  ASSERT_EQ(environment.prompts.fileRequests.size(), 1U);
  const std::string filter = environment.prompts.fileRequests[0].filter;

  std::vector<std::string> filterNames;
  std::vector<std::string> matched;
  // Runs on the GTK chooser once it appears: it collects the filter names, tests sample names
  // against the first filter, then cancels.
  NativeDialogAction action([&](GtkWidget* dialog) {
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
    for (GSList* each = filters; each != nullptr; each = each->next) {
      filterNames.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(each->data)));
    }
    if (filters != nullptr) {
      auto* documents = GTK_FILE_FILTER(filters->data);
      for (const char* name : {"report.doc", "REPORT.DOC", "Notes.Docx", "a.DocM", "T.DOT",
                               "t.dotx", "M.dOtM", "notes.txt", "doc", "REPORT.DOCX.bak"}) {
        // Only the display name is filled in, and contains says so, so the filter judges by name
        // alone.
        GtkFileFilterInfo info = {};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        if (gtk_file_filter_filter(documents, &info)) {
          matched.emplace_back(name);
        }
      }
    }
    // Frees only the list; the filters stay owned by the chooser.
    g_slist_free(filters);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  });
  std::vector<std::string> chosen;
  DesktopPrompts desktop;
  // Cancelling the chooser makes ChooseFiles return false.
  EXPECT_FALSE(desktop.ChooseFiles(Form(), "Select file(s)", filter, &chosen));
  EXPECT_TRUE(action.Done());

  EXPECT_EQ(filterNames, (std::vector<std::string>{
                             "Document Files (*.doc,*.dot,*.docx,*.docm,*.dotx,*.dotm)",
                             "All Files (*.*)"}));
  // The other extensions, a bare name without a dot, and a name that only contains .DOCX before
  // another extension do not match.
  EXPECT_EQ(matched, (std::vector<std::string>{"report.doc", "REPORT.DOC", "Notes.Docx", "a.DocM",
                                               "T.DOT", "t.dotx", "M.dOtM"}));
}

// Dropped in order: the app folder, an already listed file, a picture and a missing path. The
// folder is skipped and the listed file is reported. The picture and the missing path each go on
// top; unlike Add, the missing path is listed silently with an empty size.
TEST_F(MainFormTest, DropAddsFilesOfAnyTypeSkipsFoldersAndReportsListedFilesWithoutAFullStop) {
  const std::string listed = MakeFile("listed.doc");
  environment.prompts.fileChoices.push_back(std::vector<std::string>{listed});
  Form()->OnAddFiles();
  const std::string picture = MakeFile("photo.png", "abc");
  const std::string missing = environment.Files() / "never-there.bin";

  wxArrayString dropped;
  for (const std::string& name : {environment.AppFolder().Path(), listed, picture, missing}) {
    dropped.Add(wxString::FromUTF8(name));
  }
  auto* target = dynamic_cast<wxFileDropTarget*>(List()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  // The drop target is called directly at 0,0, with no real drag through the display server.
  EXPECT_TRUE(target->OnDropFiles(0, 0, dropped));

  EXPECT_EQ(Rows(), (std::vector<std::string>{missing, picture, listed}));
  EXPECT_EQ(SizeTexts(), (std::vector<std::string>{"", "3", "4"}));
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{listed + " allready exist in the list", wxOK}}));
}

TEST_F(MainFormTest, RowsShowTheSmallIconOfTheirTypeFromTheIconTheme) {
  // The first icon name for a .doc in any letter case is the Word document type.
  EXPECT_EQ(CSystemImageList::IconNamesFor("/x/Report.DOC").front(), "application-msword");
  environment.prompts.fileChoices.push_back(
      std::vector<std::string>{MakeFile("one.doc"), MakeFile("two.doc"), MakeFile("three.png")});
  Form()->OnAddFiles();
  std::vector<int> images;
  for (int row = 0; row < List()->GetItemCount(); ++row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(List()->GetItem(item));
    images.push_back(item.GetImage());
  }
  ASSERT_EQ(images.size(), 3U);
  EXPECT_GE(images[0], 0);
  EXPECT_GE(images[1], 0);
  // Newest on top puts three.png in row 0, so the two .doc rows, 1 and 2, share one image index
  // and the picture has another.
  EXPECT_EQ(images[1], images[2]);
  EXPECT_NE(images[0], images[1]);
  const wxImageList* icons = List()->GetImageList(wxIMAGE_LIST_SMALL);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->GetSize(), wxSize(16, 16));
}

TEST_F(MainFormTest, RemoveSelectedTakesOnlySelectedRowsAndRemoveAllSaysWhenThereAreNone) {
  std::vector<std::string> files;
  for (const char* name : {"1.doc", "2.doc", "3.doc", "4.doc"}) {
    files.push_back(MakeFile(name));
  }
  environment.prompts.fileChoices.push_back(files);
  Form()->OnAddFiles();

  // Nothing is selected yet, so all four rows stay.
  Form()->OnRemoveSelected();
  EXPECT_EQ(Rows().size(), 4U);
  List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  List()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // Rows 0 and 2 hold 4.doc and 2.doc, newest first, so 3.doc and 1.doc remain.
  Form()->OnRemoveSelected();
  EXPECT_EQ(Rows(), (std::vector<std::string>{files[2], files[0]}));

  Form()->OnRemoveAll();
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(environment.prompts.messages.empty());
  // A second Remove All finds an empty list and only then gives the message. The first one, on a
  // full list, said nothing.
  Form()->OnRemoveAll();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(environment.prompts.messages,
            (std::vector<Message>{{" No files(s) found to remove.", wxOK}}));
}

TEST_F(MainFormTest, LayoutFollowsEveryResizeOfTheMainWindow) {
  for (const wxSize client : {wxSize(1000, 700), wxSize(640, 520), wxSize(1200, 900)}) {
    Frame()->SetClientSize(client);
    // The display server gives the window its new size in its own time.
    RunEventsUntil([&] { return Form()->GetRect() == wxRect(wxPoint(0, 0), client); });
    // RunEventsUntil's result is ignored; this assertion reports a size that never arrived.
    ASSERT_EQ(Form()->GetRect(), wxRect(wxPoint(0, 0), client));
    const int cx = client.x;
    const int cy = client.y;
    // Remove Selected takes what its icon and label need; Remove All follows 5 pixels on.
    const int removeSelected = std::max(120, Form()->m_removeSelectedButton->GetBestSize().x);
    // Rectangles for each control at this size. The top row of buttons keeps fixed spots, while
    // the list, the separator and the lower buttons follow the width and height. At 1000x700 the
    // list is 940 by 435. At the 120 minimum, Remove Selected spans 145 to 264 and Remove All
    // starts at 270.
    const struct {
      const char* name;
      wxWindow* control;
      wxRect expected;
    } cases[] = {
        {"file list", List(), {30, 150, cx - 60, cy - 265}},
        {"bottom picture", Form()->m_bottomPicture, {0, cy - 88, 195, 88}},
        {"Add", Form()->m_addButton, {30, 110, 110, 30}},
        {"Remove Selected", Form()->m_removeSelectedButton, {145, 110, removeSelected, 30}},
        {"Remove All", Form()->m_removeAllButton, {150 + removeSelected, 110, 120, 30}},
        {"Repair", Form()->m_repairButton, {cx - 150, cy - 99, 120, 30}},
        {"Help", Form()->m_helpButton, {120, cy - 45, 80, 25}},
        {"About", Form()->m_aboutButton, {205, cy - 45, 80, 25}},
        {"separator", Form()->m_separatorLine, {15, cy - 57, cx - 30, 2}},
    };
    // Each control is checked at every one of the three sizes, so a layout that only follows the
    // first resize fails.
    for (const auto& c : cases) {
      EXPECT_EQ(c.control->GetRect(), c.expected) << c.name << " at " << cx << "x" << cy;
    }
  }
}

// A button narrower than what GTK needs for its icon and label draws them over each other.
TEST_F(MainFormTest, EveryButtonIsWideEnoughForItsIconAndLabel) {
  for (wxButton* button : {Form()->m_addButton, Form()->m_removeSelectedButton,
                           Form()->m_removeAllButton, Form()->m_repairButton,
                           Form()->m_helpButton, Form()->m_aboutButton}) {
    int least = 0;
    int natural = 0;
    // natural is the width GTK wants for the button's icon and label; the least width is read but
    // not checked.
    gtk_widget_get_preferred_width(button->GetHandle(), &least, &natural);
    EXPECT_GE(button->GetSize().x, natural) << button->GetLabel();
  }
}

TEST_F(MainFormTest, KeysOnTheFormNeverCloseItDeleteRemovesAndUpGoesToTheList) {
  const std::vector<std::string> files = {MakeFile("k1.doc"), MakeFile("k2.doc")};
  environment.prompts.fileChoices.push_back(files);
  Form()->OnAddFiles();
  List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

  // Sends the key as a char hook from the Repair button, as if typed while it had focus. The
  // return tells whether any handler took it.
  const auto press = [&](int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(Form()->m_repairButton);
    // A key the form leaves alone goes on to the frame, which passes it on unhandled.
    const bool handled = Form()->m_repairButton->ProcessWindowEvent(event);
    // Runs anything the key queued, such as a removal or a focus change, before the caller checks.
    RunPendingEvents();
    return handled;
  };
  // Enter and Escape must be taken, yet leave both the form and the frame shown.
  for (const int key : {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_ESCAPE}) {
    EXPECT_TRUE(press(key)) << key;
    EXPECT_TRUE(Form()->IsShown());
    EXPECT_TRUE(Frame()->IsShown());
  }
  EXPECT_EQ(Rows().size(), 2U);
  // Newest on top puts k1.doc in the selected row 1, so Delete leaves only k2.doc.
  EXPECT_TRUE(press(WXK_DELETE));
  EXPECT_EQ(Rows(), std::vector<std::string>{files[1]});
  // A plain letter is left unhandled.
  EXPECT_FALSE(press('A'));

  Form()->m_repairButton->SetFocus();
  // Up from the Repair button moves focus to the list. The test waits for it, since the change
  // arrives through events.
  EXPECT_TRUE(press(WXK_UP));
  EXPECT_TRUE(RunEventsUntil([&] { return wxWindow::FindFocus() == List(); }));
}

// At width 900 the hot areas lie on rows 0 to 69, covering the banner's left 287 pixels (x 0 to
// 286) and its right 229 pixels (x width−229 to width−1). Row 70, x 287, x width−230 and the
// middle are all cold.
TEST_F(MainFormTest, BannerHotAreasShowTheHandAndOpenTheWebPageOncePerClick) {
  Frame()->SetClientSize(900, 640);
  RunEventsUntil([&] { return Form()->GetSize() == wxSize(900, 640); });
  const int width = Form()->GetSize().x;
  const struct {
    wxPoint point;
    bool hot;
  } cases[] = {
      {{0, 0}, true},           {{286, 69}, true},      {{287, 10}, false},
      {{width - 229, 0}, true}, {{width - 1, 69}, true}, {{width - 230, 10}, false},
      {{10, 70}, false},        {{width - 10, 70}, false}, {{450, 30}, false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a hot click must open the web page exactly once, and a cold one
    // not at all.
    environment.prompts.openedAddresses.clear();
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(c.point);
    move.SetEventObject(Form());
    Form()->ProcessWindowEvent(move);
    // The cursor set on motion must be the form's hand cursor exactly when the point is hot.
    EXPECT_EQ(Form()->GetCursor().IsSameAs(CMainFormDlg::HandCursor()), c.hot)
        << c.point.x << "," << c.point.y;

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(c.point);
    click.SetEventObject(Form());
    Form()->ProcessWindowEvent(click);
    EXPECT_EQ(environment.prompts.openedAddresses,
              c.hot ? std::vector<std::string>{kWebPageAddress} : std::vector<std::string>{})
        << c.point.x << "," << c.point.y;
  }
}

}  // namespace
}  // namespace wexolt::test_support
