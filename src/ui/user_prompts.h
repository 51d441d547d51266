#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class wxString;
class wxWindow;

namespace wexolt {

// Everything the windows ask of the user or hand to the desktop: message boxes, the file and
// folder dialogs, and opening a web address. Production shows the real thing; tests answer in
// its place, so that no test waits on a modal window or starts a browser.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  // A message box captioned with the program's name; style takes wxOK or wxYES_NO and an icon
  // flag, and a box without an icon flag shows none. The answer: wxOK, wxYES or wxNO, or
  // wxCANCEL when a Yes/No box was dismissed (Escape, its close button).
  virtual int ShowMessage(wxWindow* owner, std::string_view text, long style) = 0;
  // The file-open dialog allowing several files; false unless the user chose OK. The chosen
  // paths come in the dialog's order.
  virtual bool ChooseFiles(wxWindow* owner, std::string_view title, std::string_view filter,
                           std::vector<std::string>* paths) = 0;
  // The folder dialog, with a button for a new folder; nothing when the user cancelled. The
  // chosen path is empty when the chosen place has no path in the file system.
  virtual std::optional<std::string> ChooseFolder(wxWindow* owner, std::string_view title) = 0;
  // Opens the address in the desktop's browser or mail program.
  virtual void OpenAddress(std::string_view address) = 0;
  // Opens a file or folder with the desktop's program for it: a folder in the file manager. A
  // relative path is taken from the current folder.
  virtual void OpenPath(std::string_view path) = 0;
};

// The real prompts. An address or a path that no program opens is reported the same way for
// both, in an error box: Failed to open "<address or path>".
class DesktopPrompts : public UserPrompts {
 public:
  int ShowMessage(wxWindow* owner, std::string_view text, long style) override;
  bool ChooseFiles(wxWindow* owner, std::string_view title, std::string_view filter,
                   std::vector<std::string>* paths) override;
  std::optional<std::string> ChooseFolder(wxWindow* owner, std::string_view title) override;
  void OpenAddress(std::string_view address) override;
  void OpenPath(std::string_view path) override;

 private:
  // Hands the target to the desktop's launcher and says so when nothing opens it.
  void Open(bool (*launch)(const wxString&, int), std::string_view target);
};

// The prompts the windows use: the real ones unless a test put its own in place.
UserPrompts& Prompts();
// Puts prompts in place of the real ones; null brings the real ones back. Not owned.
void SetPrompts(UserPrompts* prompts);

}  // namespace wexolt
