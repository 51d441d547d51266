#include "ui/about_dialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/product_links.h"
#include "ui/user_prompts.h"

namespace wexolt {

namespace {

constexpr char kCaption[] = "About Wexolt for Word";
constexpr char kNotice[] = "Copyright (C) 2026 Wexolt";
constexpr int kBannerBitmapId = 233;
constexpr int kProgramIconId = 128;
constexpr int kProgramIconSize = 32;

// The template's size in dialog units.
constexpr int kTemplateWidth = 222;
constexpr int kTemplateHeight = 217;

// The banner is drawn for GTK's default font; another font gives its rectangle another size.
wxBitmap BannerFitting(const wxSize& size) {
  wxBitmap banner = LoadBitmapResource(kBannerBitmapId);
  if (!banner.IsOk() || banner.GetSize() == size) return banner;
  return wxBitmap(banner.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
}

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  SetClientSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

  const wxRect bannerRect = DialogUnitsRect(*this, 2, 4, 217, 40);
  new wxStaticBitmap(this, wxID_ANY, BannerFitting(bannerRect.GetSize()),
                     bannerRect.GetPosition(), bannerRect.GetSize());

  const wxRect iconRect = DialogUnitsRect(*this, 100, 51, 21, 20);
  new wxStaticBitmap(this, wxID_ANY, LoadIconResource(kProgramIconId, kProgramIconSize),
                     iconRect.GetPosition(), iconRect.GetSize());

  const wxRect textRect = DialogUnitsRect(*this, 36, 81, 162, 18);
  auto* nameAndNotice =
      new wxStaticText(this, wxID_ANY, wxString(), textRect.GetPosition(), textRect.GetSize(),
                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  // Shown as it is: an ampersand in the text marks no mnemonic.
  nameAndNotice->SetLabelText(
      wxString::Format("Wexolt for Word, version %s\n%s", WEXOLT_VERSION_TEXT, kNotice));

  // Each link shows its address and, clicked, has the desktop open it; the prompts say so when
  // nothing can.
  const auto link = [this](int id, const wxString& caption, const wxString& url, wxRect rect) {
    new wxHyperlinkCtrl(this, id, caption, url, rect.GetPosition(), rect.GetSize(),
                        wxHL_DEFAULT_STYLE);
  };
  const wxString mailPrefix = kMailLinkPrefix;
  link(kWebPageLinkId, kWebPageAddress, kWebPageAddress,
       DialogUnitsRect(*this, 72, 121, 79, 12));
  link(kSalesLinkId, kSalesAddress, mailPrefix + kSalesAddress,
       DialogUnitsRect(*this, 71, 141, 79, 14));
  link(kSupportLinkId, kSupportAddress, mailPrefix + kSupportAddress,
       DialogUnitsRect(*this, 69, 161, 85, 14));

  Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& event) {
    Prompts().OpenAddress(event.GetURL().utf8_string());
  });

  const wxRect okRect = DialogUnitsRect(*this, 85, 186, 50, 14);
  auto* ok = new wxButton(this, wxID_OK, "OK", okRect.GetPosition(), okRect.GetSize());
  ok->SetDefault();
  ok->SetFocus();

  // Escape and the close button end the box as Cancel, though it has no Cancel button (left to
  // themselves they would press OK).
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Close();
      return;
    }
    event.Skip();
  });

  SetIcons(ProgramIcons());
  CentreOnParent();
}

}  // namespace wexolt
