/*
 * Builds the notice dialog shown at the end of a run. It holds a fixed text, a one-column report
 * list filled from the given package paths, and a default OK button, all placed in dialog units so
 * the layout follows the dialog font. The paths are read only in the constructor and are not kept,
 * so the caller's vector need only live through construction. A key hook ends the modal loop on
 * Enter or Escape from any control.
 */
#include "ui/office_version_notice_dlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/program_name.h"

namespace wexolt {

namespace {

constexpr char kNoticeText[] =
    "Please try repairing the following file(s) on MS Office 2007 or higher version installed "
    "system for best results.";
constexpr int kTemplateWidth = 404;
constexpr int kTemplateHeight = 161;
constexpr int kColumnWidth = 400;

}  // namespace

COfficeVersionNoticeDlg::COfficeVersionNoticeDlg(wxWindow* parent,
                                                 const std::vector<std::string>* packageFiles)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(kProgramName), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  // Set before any conversion, so the dialog-unit sizes below are measured with the layout font.
  SetLayoutFont(*this);
  SetClientSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

  const wxRect textRect = DialogUnitsRect(*this, 7, 7, 390, 12);
  new wxStaticText(this, wxID_ANY, kNoticeText, textRect.GetPosition(), textRect.GetSize(),
                   wxST_NO_AUTORESIZE);

  const wxRect listRect = DialogUnitsRect(*this, 7, 27, 390, 103);
  m_fileList = new wxListCtrl(this, kFileListId, listRect.GetPosition(), listRect.GetSize(),
                              wxLC_REPORT | wxBORDER_SUNKEN);
  m_fileList->InsertColumn(0, "File(s)", wxLIST_FORMAT_LEFT, kColumnWidth);
  // A null pointer leaves the list with just its column header.
  if (packageFiles != nullptr) {
    // Each goes on top of the ones before it.
    for (const std::string& path : *packageFiles) {
      // Inserting at row 0 each time reverses the order: packages a, b, c show as c, b, a.
      m_fileList->InsertItem(0, wxString::FromUTF8(path));
    }
  }

  const wxRect okRect = DialogUnitsRect(*this, 177, 140, 50, 14);
  auto* ok = new wxButton(this, wxID_OK, "OK", okRect.GetPosition(), okRect.GetSize());
  ok->SetDefault();
  ok->SetFocus();

  // Enter and Escape close it wherever the focus is, the list included.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        // Returns without Skip, so the list or button with focus never sees Enter or Escape.
        EndModal(wxID_OK);
        return;
      case WXK_ESCAPE:
        EndModal(wxID_CANCEL);
        return;
      default:
        // Any other key goes on to the focused control as usual.
        event.Skip();
    }
  });

  SetIcons(ProgramIcons());
  CentreOnParent();
}

}  // namespace wexolt
