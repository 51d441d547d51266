#pragma once

#include <memory>
#include <string>

class wxHtmlHelpController;
class wxWindow;

namespace wexolt {

// The program's help book, shown in wxWidgets' HTML help viewer.
class HelpViewer {
 public:
  HelpViewer();
  ~HelpViewer();
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // Opens the book that lies in the folder (ending in the separator); when it is not there,
  // tells the user in a message box owned by owner.
  void Open(wxWindow* owner, const std::string& folder);

  // The message shown when the book is missing.
  static std::string MissingBookText();

 private:
  std::unique_ptr<wxHtmlHelpController> viewer_;
};

}  // namespace wexolt
