#include "ui/help_viewer.h"

#include <wx/frame.h>
#include <wx/html/helpctrl.h>

#include <string>

#include "platform/file_system.h"
#include "ui/artwork.h"
#include "ui/help_book.h"
#include "ui/user_prompts.h"

namespace wexolt {

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer() = default;

std::string HelpViewer::MissingBookText() {
  return std::string(kHelpBookFileName) + " file not exist, please reinstall software ";
}

void HelpViewer::Open(wxWindow* owner, const std::string& folder) {
  const std::string path = folder + kHelpBookFileName;
  if (!platform::PathExists(path)) {
    Prompts().ShowMessage(owner, MissingBookText(), wxOK);
    return;
  }
  if (viewer_ == nullptr) {
    viewer_ = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, owner);
    AddHelpBook(*viewer_, wxFileName(wxString::FromUTF8(path)));
  }
  const wxFrame* before = viewer_->GetFrame();
  const bool alreadyShown = before != nullptr && before->IsShown();
  viewer_->DisplayContents();
  // Left to itself the viewer opens where the window manager puts it, partly off the screen
  // on some; a newly opened viewer stands over the window it was opened from.
  if (wxFrame* frame = viewer_->GetFrame(); frame != nullptr && !alreadyShown) {
    frame->CentreOnParent();
  }
}

}  // namespace wexolt
