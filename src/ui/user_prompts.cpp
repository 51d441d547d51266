#include "ui/user_prompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "ui/file_dialog_wildcard.h"
#include "ui/program_name.h"

namespace wexolt {

namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

UserPrompts* g_prompts = nullptr;

std::string CannotOpenText(std::string_view target) {
  return "Failed to open \"" + std::string(target) + "\".";
}

}  // namespace

int DesktopPrompts::ShowMessage(wxWindow* owner, std::string_view text, long style) {
  // Left without an icon flag, wxWidgets picks an information or question icon itself.
  if ((style & wxICON_MASK) == 0) {
    style |= wxICON_NONE;
  }
  return wxMessageBox(FromUtf8(text), wxString::FromUTF8(kProgramName), style, owner);
}

bool DesktopPrompts::ChooseFiles(wxWindow* owner, std::string_view title,
                                 std::string_view filter, std::vector<std::string>* paths) {
  wxFileDialog dialog(owner, FromUtf8(title), wxEmptyString, wxEmptyString,
                      FileDialogWildcard(filter), wxFD_OPEN | wxFD_MULTIPLE);
  if (dialog.ShowModal() != wxID_OK) {
    return false;
  }
  wxArrayString chosen;
  dialog.GetPaths(chosen);
  for (const wxString& path : chosen) {
    paths->push_back(path.utf8_string());
  }
  return true;
}

std::optional<std::string> DesktopPrompts::ChooseFolder(wxWindow* owner, std::string_view title) {
  // Without wxDD_DIR_MUST_EXIST the dialog offers to make a new folder.
  wxDirDialog dialog(owner, FromUtf8(title), wxEmptyString, wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() != wxID_OK) {
    return std::nullopt;
  }
  return dialog.GetPath().utf8_string();
}

void DesktopPrompts::OpenAddress(std::string_view address) {
  Open(wxLaunchDefaultBrowser, address);
}

void DesktopPrompts::OpenPath(std::string_view path) { Open(wxLaunchDefaultApplication, path); }

void DesktopPrompts::Open(bool (*launch)(const wxString&, int), std::string_view target) {
  bool opened = false;
  {
    // wxWidgets words its own complaint for some failures and none for others; the box below
    // says it one way for all.
    const wxLogNull quiet;
    opened = launch(FromUtf8(target), 0);
  }
  if (!opened) {
    ShowMessage(nullptr, CannotOpenText(target), wxOK | wxICON_ERROR);
  }
}

UserPrompts& Prompts() {
  static DesktopPrompts desktopPrompts;
  return g_prompts != nullptr ? *g_prompts : desktopPrompts;
}

void SetPrompts(UserPrompts* prompts) { g_prompts = prompts; }

}  // namespace wexolt
