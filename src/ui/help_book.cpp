#include "ui/help_book.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>

namespace wexolt {

bool AddHelpBook(wxHtmlHelpController& help, const wxFileName& path) {
  // The help controller opens a zipped book only through the archive file system.
  static const bool archivesReadable = [] {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    return true;
  }();
  static_cast<void>(archivesReadable);
  return help.AddBook(path);
}

}  // namespace wexolt
