#pragma once

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/panel.h>

#include <string>

#include "salvage/doc/ax_image.h"

class wxButton;
class wxStaticBitmap;
class wxStaticLine;

namespace wexolt {

class CFileListCtrl;

// The window the user works in: the painted banner, the file list with its Add and Remove
// buttons, Repair, Help and About, and the hidden image control a repair run converts pictures
// with. It fills the main window's client area.
class CMainFormDlg final : public wxPanel {
 public:
  // Control ids, kept from the form's layout.
  enum ControlId {
    kFileListId = 1042,
    kAddId = 1043,
    kRemoveSelectedId = 1044,
    kRemoveAllId = 1045,
    kRepairId = 1048,
    kRepairStepId = 1055,
    kBottomPictureId = 1056,
    kHelpId = 1059,
    kAboutId = 1060,
    kSeparatorId = 1061,
  };

  // The banner's colour behind the buttons and beside the list.
  static const wxColour kFillColour;
  // The banner's hot areas, which open the web page: a band at the top, at each end.
  static constexpr int kHotBandTop = -10;
  static constexpr int kHotBandBottom = 70;
  static constexpr int kHotLeftWidth = 287;
  static constexpr int kHotRightWidth = 230;

  explicit CMainFormDlg(wxWindow* parent);

  // The cursor over the banner's hot areas.
  static const wxCursor& HandCursor();

  // Asks for files and adds them to the top of the list.
  void OnAddFiles();
  void OnRemoveSelected();
  // Removes every row; says so when there is none.
  void OnRemoveAll();
  // Repairs the listed files into a new run folder under a destination the user picks.
  void OnRepairFiles();
  // Asks for the destination: the chosen folder with a trailing separator, or "" when the user
  // cancelled or chose no folder this program can use.
  std::string BrowseForDestination();
  void OnSoftwareHelp();
  // Opens the help book; both arguments are ignored.
  void WinHelp(unsigned long data, unsigned int command);
  void OnAbout();

  CFileListCtrl* m_fileListCtrl = nullptr;
  wxButton* m_addButton = nullptr;
  wxButton* m_removeSelectedButton = nullptr;
  wxButton* m_removeAllButton = nullptr;
  wxButton* m_repairButton = nullptr;
  wxButton* m_helpButton = nullptr;
  wxButton* m_aboutButton = nullptr;
  wxStaticLine* m_separatorLine = nullptr;
  wxStaticBitmap* m_bottomPicture = nullptr;
  // Never shown; the repair run's picture conversion goes through it.
  CAxImage m_imageControl;

 private:
  wxButton* CreateIconButton(int id, const char* label, int iconId, int iconSize,
                             const char* tooltip);
  void LayOut(int cx, int cy);
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // Whether the keyboard focus is on the control or a window inside it.
  static bool FocusIsIn(const wxWindow* control);
  void OnMouse(wxMouseEvent& event);
  bool InHotArea(const wxPoint& point) const;

  wxBitmap bannerRight_;
  wxBitmap bannerLeft_;
  wxBitmap bannerMiddle_;
};

}  // namespace wexolt
