#pragma once

#include <wx/string.h>

class wxWindow;

namespace wexolt {

// Saves what the window's client area shows on screen, controls included, as a PNG file; for
// the pictures of the program's windows. The window must be shown. False when nothing could be
// read or written.
bool SaveWindowPicture(wxWindow& window, const wxString& pngPath);

// Opens the About box without a modal loop, saves its picture and closes it again.
bool SaveAboutBoxPicture(wxWindow* parent, const wxString& pngPath);

}  // namespace wexolt
