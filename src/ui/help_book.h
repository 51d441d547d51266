#pragma once

#include <wx/filename.h>

class wxHtmlHelpController;

namespace wexolt {

// Adds the zipped help book at path to help, first letting wxWidgets read inside zip files;
// false when the book is missing or unreadable.
bool AddHelpBook(wxHtmlHelpController& help, const wxFileName& path);

}  // namespace wexolt
