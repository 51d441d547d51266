/*
 * Shows the help book in an HTML help window, or tells the user the book file is missing. The
 * first call with the file present makes the viewer and keeps it for later calls, registering the
 * zip handler once per process before any book is read.
 */
#include "app/help_viewer.h"

#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>

#include <string>

#include "app/artwork.h"
#include "app/user_prompts.h"
#include "platform/file_system.h"

namespace wexolt {

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer() = default;

std::string HelpViewer::MissingBookText() {
  return std::string(kHelpViewerFileName) + " file not exist, please reinstall software ";
}

void HelpViewer::Open(wxWindow* owner, const std::string& folder) {
  const std::string path = folder + kHelpViewerFileName;
  // The file is checked on every call, even once a viewer exists.
  if (!platform::PathExists(path)) {
    Prompts().ShowMessage(owner, MissingBookText(), wxOK);
    return;
  }
  if (viewer_ == nullptr) {
    // The book is a zip archive; the viewer reads it through the file system's zip handler.
    static const bool zipHandlerAdded = [] {
      wxFileSystem::AddHandler(new wxZipFSHandler);
      return true;
    }();
    static_cast<void>(zipHandlerAdded);
    // Only the first call's owner becomes the viewer's parent; later owners are ignored.
    viewer_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, owner);
    viewer_->AddBook(wxFileName(wxString::FromUTF8(path)));
  }
  viewer_->DisplayContents();
}

}  // namespace wexolt
