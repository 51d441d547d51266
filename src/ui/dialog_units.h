#pragma once

#include <wx/window.h>

namespace wexolt {

// A rectangle of a dialog's layout, given in dialog units, in pixels for the window's font.
inline wxRect DialogUnitsRect(const wxWindow& window, int x, int y, int width, int height) {
  return wxRect(window.ConvertDialogToPixels(wxPoint(x, y)),
                window.ConvertDialogToPixels(wxSize(width, height)));
}

}  // namespace wexolt
