#include "ui/window_picture.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "ui/about_dialog.h"

namespace wexolt {

namespace {

// A new window is mapped and painted by the display server in its own time; wait for that,
// for at most about a second.
void WaitUntilPainted(wxWindow& window) {
  for (int i = 0; i < 100 && !window.IsShownOnScreen(); ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  window.Refresh();
  window.Update();
  for (int i = 0; i < 10; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
}

}  // namespace

bool SaveWindowPicture(wxWindow& window, const wxString& pngPath) {
  if (!window.IsShown()) return false;
  WaitUntilPainted(window);
  const wxSize size = window.GetClientSize();
  if (size.x <= 0 || size.y <= 0) return false;
  wxBitmap picture(size);
  {
    wxClientDC screen(&window);
    wxMemoryDC memory(picture);
    if (!memory.Blit(0, 0, size.x, size.y, &screen, 0, 0)) return false;
  }
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  return picture.ConvertToImage().SaveFile(pngPath, wxBITMAP_TYPE_PNG);
}

bool SaveAboutBoxPicture(wxWindow* parent, const wxString& pngPath) {
  auto* about = new CAboutDlg(parent);
  about->Show();
  const bool saved = SaveWindowPicture(*about, pngPath);
  about->Destroy();
  return saved;
}

}  // namespace wexolt
