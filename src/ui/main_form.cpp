#include "ui/main_form.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/statbmp.h>
#include <wx/statline.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "platform/file_system.h"
#include "platform/image/image_control.h"
#include "platform/path_text.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/output_naming.h"
#include "ui/application.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/file_list_ctrl.h"
#include "ui/main_frame.h"
#include "ui/product_links.h"
#include "ui/repair_progress_dlg.h"
#include "ui/user_prompts.h"
#include "wordout/terminate_word.h"
#include "wordout/word_presence.h"

namespace wexolt {

namespace {

constexpr char kAddFilesTitle[] = "Select file(s)";
constexpr char kAddFilesFilter[] =
    "Document Files (*.doc,*.dot,*.docx,*.docm,*.dotx,*.dotm)|"
    "*.doc;*.dot;*.docx;*.docm;*.dotx;*.dotm|All Files (*.*)|*.*";

constexpr char kDestinationTitle[] = "Select the destination folder to save the file:";
constexpr char kNoWordNotice[] =
    "MS Office is not found on this computer; therefore, the repaired file(s) will have .txt "
    "format. To get the repaired file(s) in .doc or .docx format, repair the file(s) on the "
    "computer where MS Office is installed. ";

constexpr int kRemoveSelectedLeft = 145;
constexpr int kRemoveSelectedWidth = 120;
// Between Remove Selected and Remove All.
constexpr int kButtonGap = 5;

constexpr int kButtonFontPoints = 7;
constexpr int kBannerHeight = 74;
constexpr int kBannerLeftWidth = 287;
constexpr int kBannerRightWidth = 220;
// The middle piece spans what the two ends leave, less the right piece's first columns,
// which it covers.
constexpr int kBannerMiddleMargin = 500;

}  // namespace

const wxColour CMainFormDlg::kFillColour(212, 228, 243);

const wxCursor& CMainFormDlg::HandCursor() {
  // Made once and kept for the program's life: freeing it after the toolkit ended would fail.
  static const wxCursor* const hand = new wxCursor(wxCURSOR_HAND);
  return *hand;
}

CMainFormDlg::CMainFormDlg(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxWANTS_CHARS),
      m_imageControl(std::make_shared<platform::ImageControl>()),
      bannerRight_(LoadBitmapResource(189)),
      bannerLeft_(LoadBitmapResource(190)),
      bannerMiddle_(LoadBitmapResource(192)) {
  // The form paints every pixel that no control covers.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The form's controls take its small font, so that their texts fit the fixed layout.
  SetLayoutFont(*this);

  m_fileListCtrl = new CFileListCtrl(this, kFileListId);
  m_bottomPicture = new wxStaticBitmap(this, kBottomPictureId, LoadBitmapResource(180));
  m_bottomPicture->Hide();
  m_addButton = CreateIconButton(kAddId, "Add File(s)     ", 247, 22, "Add Files. ");
  m_removeSelectedButton = CreateIconButton(kRemoveSelectedId, "  Remove Selected Files", 246,
                                            22, "Remove Selected Files. ");
  m_removeAllButton =
      CreateIconButton(kRemoveAllId, "Remove All        ", 245, 22, "Remove All Files. ");
  m_helpButton = CreateIconButton(kHelpId, "&Help      ", 260, 16, "Help... ");
  m_aboutButton = CreateIconButton(kAboutId, "&About    ", 261, 16, "About... ");
  m_repairButton =
      CreateIconButton(kRepairId, "&Repair File(s)   ", 244, 22, "Repair all listed file(s)");
  m_separatorLine = new wxStaticLine(this, kSeparatorId);

  Bind(wxEVT_SIZE, &CMainFormDlg::OnSize, this);
  Bind(wxEVT_PAINT, &CMainFormDlg::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_CHAR_HOOK, &CMainFormDlg::OnCharHook, this);
  Bind(wxEVT_MOTION, &CMainFormDlg::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CMainFormDlg::OnMouse, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddFiles(); }, kAddId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveSelected(); }, kRemoveSelectedId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveAll(); }, kRemoveAllId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSoftwareHelp(); }, kHelpId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAbout(); }, kAboutId);
  // The hidden step link, had it been made, runs Repair as well.
  for (const int id : {kRepairId, kRepairStepId}) {
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRepairFiles(); }, id);
  }

  const wxSize size = GetClientSize();
  LayOut(size.x, size.y);
}

wxButton* CMainFormDlg::CreateIconButton(int id, const char* label, int iconId, int iconSize,
                                         const char* tooltip) {
  // No border until the pointer is over the button: GTK's flat relief, the nearest there is to
  // a semi-flat button. The labels' padding blanks are left out: GTK keeps its own gap after
  // the icon, and with the blanks "  Remove Selected Files" overflows its 120 pixels.
  auto* button = new wxButton(this, id, wxString::FromUTF8(label).Strip(wxString::both),
                              wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  const wxBitmap icon = LoadIconResource(iconId, iconSize);
  if (icon.IsOk()) {
    button->SetBitmap(icon);
  }
  // GTK's button padding leaves less room for the text than the layout's widths reckon with.
  button->SetFont(wxFont(wxFontInfo(kButtonFontPoints)));
  button->SetToolTip(wxString::FromUTF8(tooltip));
  button->Enable();
  return button;
}

void CMainFormDlg::LayOut(int cx, int cy) {
  struct Placement {
    wxWindow* control;
    wxRect rect;
  };
  // With its icon, "Remove Selected Files" needs more than its 120 pixels in GTK's fonts; squeezed
  // in, the icon covers the label. It takes what it needs, and Remove All moves along.
  const int removeSelectedWidth =
      m_removeSelectedButton != nullptr
          ? std::max(kRemoveSelectedWidth, m_removeSelectedButton->GetBestSize().x)
          : kRemoveSelectedWidth;
  const int removeAllLeft = kRemoveSelectedLeft + removeSelectedWidth + kButtonGap;
  const Placement placements[] = {
      {m_fileListCtrl, {30, 150, cx - 60, cy - 265}},
      {m_bottomPicture, {0, cy - 88, 195, 88}},
      {m_addButton, {30, 110, 110, 30}},
      {m_removeSelectedButton, {kRemoveSelectedLeft, 110, removeSelectedWidth, 30}},
      {m_removeAllButton, {removeAllLeft, 110, 120, 30}},
      {m_repairButton, {cx - 150, cy - 99, 120, 30}},
      {m_helpButton, {120, cy - 45, 80, 25}},
      {m_aboutButton, {205, cy - 45, 80, 25}},
      {m_separatorLine, {15, cy - 57, cx - 30, 2}},
  };
  for (const Placement& placement : placements) {
    if (placement.control != nullptr) {
      // A form smaller than the margins gives negative sizes, which the toolkit refuses.
      wxRect rect = placement.rect;
      rect.width = std::max(rect.width, 0);
      rect.height = std::max(rect.height, 0);
      placement.control->SetSize(rect);
      placement.control->Refresh();
    }
  }
}

void CMainFormDlg::OnSize(wxSizeEvent& event) {
  const wxSize size = GetClientSize();
  LayOut(size.x, size.y);
  Refresh();
  event.Skip();
}

void CMainFormDlg::OnPaint(wxPaintEvent& /*event*/) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  const int cx = size.x;
  const int cy = size.y;

  if (bannerRight_.IsOk()) {
    dc.DrawBitmap(bannerRight_, cx - kBannerRightWidth, 0);
  }
  if (bannerLeft_.IsOk()) {
    dc.DrawBitmap(bannerLeft_, 0, 0);
  }
  const int middleWidth = cx - kBannerMiddleMargin;
  if (bannerMiddle_.IsOk() && middleWidth > 0) {
    wxMemoryDC source(bannerMiddle_);
    dc.StretchBlit(kBannerLeftWidth, 0, middleWidth, bannerMiddle_.GetHeight(), &source, 0, 0,
                   bannerMiddle_.GetWidth(), bannerMiddle_.GetHeight());
  }

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kFillColour));
  dc.DrawRectangle(wxRect(wxPoint(0, kBannerHeight), wxPoint(cx - 1, 149)));
  dc.DrawRectangle(wxRect(wxPoint(0, cy - 115), wxPoint(cx - 1, cy - 1)));
  dc.DrawRectangle(wxRect(wxPoint(0, 150), wxPoint(29, cy - 116)));
  dc.DrawRectangle(wxRect(wxPoint(cx - 30, 150), wxPoint(cx - 1, cy - 116)));
}

void CMainFormDlg::OnCharHook(wxKeyEvent& event) {
  // With the focus in the file list the keys belong to the main window (its accelerators and
  // Delete) and to the list (Up); elsewhere in the form the form takes them, as a dialog would.
  // The focus, not the event's object, tells: on GTK the key comes from the list's inner window.
  if (FocusIsIn(m_fileListCtrl)) {
    event.Skip();
    return;
  }
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_ESCAPE:
      // Never let Enter or Escape close or hide the form.
      return;
    case WXK_DELETE:
      OnRemoveSelected();
      return;
    case WXK_UP:
      m_fileListCtrl->SetFocus();
      return;
    default:
      break;
  }
  if (event.HasAnyModifiers() && event.ControlDown()) {
    // The main window's accelerators do not reach into the form.
    return;
  }
  event.Skip();
}

bool CMainFormDlg::FocusIsIn(const wxWindow* control) {
  for (const wxWindow* window = wxWindow::FindFocus(); window != nullptr;
       window = window->GetParent()) {
    if (window == control) {
      return true;
    }
  }
  return false;
}

bool CMainFormDlg::InHotArea(const wxPoint& point) const {
  if (point.y <= kHotBandTop || point.y >= kHotBandBottom) {
    return false;
  }
  return point.x > GetSize().x - kHotRightWidth || point.x < kHotLeftWidth;
}

void CMainFormDlg::OnMouse(wxMouseEvent& event) {
  const bool hot = InHotArea(event.GetPosition());
  if (event.GetEventType() == wxEVT_LEFT_DOWN) {
    if (hot) {
      Prompts().OpenAddress(kWebPageAddress);
    }
  } else {
    SetCursor(hot ? HandCursor() : wxNullCursor);
  }
  event.Skip();
}

void CMainFormDlg::OnAddFiles() {
  std::vector<std::string> chosen;
  if (!Prompts().ChooseFiles(this, kAddFilesTitle, kAddFilesFilter, &chosen)) {
    return;
  }
  const std::vector<std::string> listed = m_fileListCtrl->ListedPaths();
  std::set<std::string> paths(listed.begin(), listed.end());
  for (const std::string& path : chosen) {
    if (paths.contains(path)) {
      Prompts().ShowMessage(this, path + " allready exist in the list.", wxOK);
    } else if (!platform::PathExists(path)) {
      Prompts().ShowMessage(this, "Invalid file path - " + path, wxOK | wxICON_ERROR);
    } else {
      paths.insert(path);
      m_fileListCtrl->InsertFileRow(path);
    }
  }
}

void CMainFormDlg::OnRemoveSelected() {
  for (long row = m_fileListCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
       row != -1;
       row = m_fileListCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    m_fileListCtrl->DeleteItem(row);
  }
}

void CMainFormDlg::OnRemoveAll() {
  if (m_fileListCtrl->GetItemCount() == 0) {
    Prompts().ShowMessage(this, " No files(s) found to remove.", wxOK);
  }
  m_fileListCtrl->DeleteAllItems();
}

void CMainFormDlg::OnRepairFiles() {
  if (m_fileListCtrl->GetItemCount() == 0) {
    Prompts().ShowMessage(this, "Please add MS Word file(s).", wxOK);
    return;
  }
  auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this));
  if (frame == nullptr) {
    return;
  }
  if (frame->GetDesktop().FindTopLevelWindow(kWordWindowClass, "") != platform::kNoWindow) {
    Prompts().ShowMessage(this, "Please, close all MS Word instance(s) and run the process again.",
                          wxOK);
    return;
  }
  const std::string destination = BrowseForDestination();
  frame->m_pImageControl = &m_imageControl;
  if (destination.empty()) {
    return;
  }
  if (!IsWordInstalled()) {
    Prompts().ShowMessage(this, kNoWordNotice, wxOK);
  }
  const std::string runFolder = MakeOutputRootPath(destination);
  CPathMaker().CreatePath(runFolder);

  CRepairProgressDlg progress(nullptr);
  progress.m_strRunFolder = runFolder;
  progress.m_paths = m_fileListCtrl->ListedPaths();
  progress.ShowModal();
}

std::string CMainFormDlg::BrowseForDestination() {
  // The word processor's presence is asked on this thread next.
  platform::InitializeAutomationForThread();
  const std::optional<std::string> chosen = Prompts().ChooseFolder(this, kDestinationTitle);
  if (!chosen) {
    return {};
  }
  // Only a folder of the local file system will do: a place without a path (a network location
  // the file manager shows, say) comes back empty, and anything not absolute is not a folder here.
  const std::string& path = *chosen;
  if (path.empty() || path.front() != '/') {
    Prompts().ShowMessage(this, "Please select valid path", wxOK);
    return {};
  }
  return platform::WithTrailingSeparator(path);
}

void CMainFormDlg::OnSoftwareHelp() { WinHelp(0, 0); }

void CMainFormDlg::WinHelp(unsigned long /*data*/, unsigned int /*command*/) {
  if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this))) {
    frame->WinHelp(0, 0);
  }
}

void CMainFormDlg::OnAbout() { wxGetApp().OnAppAbout(); }

}  // namespace wexolt
