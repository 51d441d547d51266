#pragma once

#include <wx/font.h>
#include <wx/window.h>

namespace wexolt {

// The small font of the program's own dialogs and form. Dialog units are measured in the window's
// font, so it is set before anything is placed.
inline void SetLayoutFont(wxWindow& window) {
  constexpr int kLayoutFontPoints = 8;
  window.SetFont(wxFont(wxFontInfo(kLayoutFontPoints)));
}

// A rectangle of a dialog's layout, given in dialog units, in pixels for the window's font.
inline wxRect DialogUnitsRect(const wxWindow& window, int x, int y, int width, int height) {
  return wxRect(window.ConvertDialogToPixels(wxPoint(x, y)),
                window.ConvertDialogToPixels(wxSize(width, height)));
}

}  // namespace wexolt
