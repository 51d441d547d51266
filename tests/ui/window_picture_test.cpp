#include "ui/window_picture.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "ui/artwork.h"

namespace wexolt {
namespace {

TEST(WindowPicture, AboutBoxPictureShowsItsBanner) {
  const wxString path = wxFileName::CreateTempFileName("about");
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(SaveAboutBoxPicture(nullptr, path));

  wxImage picture;
  ASSERT_TRUE(picture.LoadFile(path, wxBITMAP_TYPE_PNG));
  wxRemoveFile(path);
  const wxImage banner = LoadBitmapResource(233).ConvertToImage();
  ASSERT_GT(picture.GetWidth(), banner.GetWidth());
  // Pixels inside the banner's blue background, away from its drawings, where the banner sits
  // at 2 dialog units across and 4 down (4 and 8 or 9 pixels in the default font).
  for (const wxPoint inBanner : {wxPoint(80, 80), wxPoint(380, 4)}) {
    SCOPED_TRACE(testing::Message() << inBanner.x << "," << inBanner.y);
    const wxPoint onBox(inBanner.x + 4, inBanner.y + 8);
    EXPECT_NEAR(picture.GetBlue(onBox.x, onBox.y), banner.GetBlue(inBanner.x, inBanner.y), 12);
    EXPECT_NEAR(picture.GetRed(onBox.x, onBox.y), banner.GetRed(inBanner.x, inBanner.y), 12);
  }
  // Below the banner the dialog's own background shows, which is no banner blue.
  EXPECT_GT(picture.GetRed(4, picture.GetHeight() - 4), 150);
}

TEST(WindowPicture, AHiddenWindowGivesNoPicture) {
  const wxString path = wxFileName::CreateTempFileName("hidden");
  ASSERT_FALSE(path.empty());
  wxRemoveFile(path);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "hidden");
  EXPECT_FALSE(SaveWindowPicture(*frame, path));
  EXPECT_FALSE(wxFileName::FileExists(path));
  frame->Destroy();
}

}  // namespace
}  // namespace wexolt
