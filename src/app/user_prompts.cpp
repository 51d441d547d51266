/*
 * Puts the program's dialogs and desktop launches behind UserPrompts. DesktopPrompts answers with
 * wxWidgets message boxes, file and folder pickers, the default browser and the default
 * application. Prompts() hands out whichever object SetPrompts last installed, or one
 * function-static DesktopPrompts when none is set.
 */
#include "app/user_prompts.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/program_name.h"

namespace wexolt {

namespace {

// Passes the length, since a string_view need not end in a terminator.
wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

class DesktopPrompts final : public UserPrompts {
 public:
  int ShowMessage(wxWindow* owner, std::string_view text, long style) override {
    return wxMessageBox(FromUtf8(text), wxString::FromUTF8(kProgramName), style, owner);
  }

  bool ChooseFiles(wxWindow* owner, std::string_view title, std::string_view filter,
                   std::vector<std::string>* paths) override {
    wxFileDialog dialog(owner, FromUtf8(title), wxEmptyString, wxEmptyString, FromUtf8(filter),
                        wxFD_OPEN | wxFD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK) {
      return false;
    }
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    // The chosen paths are appended as UTF-8 to whatever the vector already holds; on cancel the
    // vector is left as it was.
    for (const wxString& path : chosen) {
      paths->push_back(path.utf8_string());
    }
    return true;
  }

  std::optional<std::string> ChooseFolder(wxWindow* owner, std::string_view title) override {
    // Without wxDD_DIR_MUST_EXIST the dialog offers to make a new folder.
    wxDirDialog dialog(owner, FromUtf8(title), wxEmptyString, wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK) {
      return std::nullopt;
    }
    return dialog.GetPath().utf8_string();
  }

  void OpenAddress(std::string_view address) override {
    wxLaunchDefaultBrowser(FromUtf8(address));
  }

  void OpenPath(std::string_view path) override { wxLaunchDefaultApplication(FromUtf8(path)); }
};

UserPrompts* g_prompts = nullptr;

}  // namespace

UserPrompts& Prompts() {
  static DesktopPrompts desktopPrompts;
  return g_prompts != nullptr ? *g_prompts : desktopPrompts;
}

// The object is not owned here; passing null returns to the desktop prompts.
void SetPrompts(UserPrompts* prompts) { g_prompts = prompts; }

}  // namespace wexolt
