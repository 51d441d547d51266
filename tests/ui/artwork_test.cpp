/*
 * Checks the pictures that LoadBitmapResource, LoadIconResource, ProgramIcons and
 * LoadAnimationResource give by numeric id. Every listed bitmap and icon has a fixed size, and
 * icons carry alpha with see-through corners. An id asked for in a kind or size it lacks gives an
 * invalid result. The status strip uses magenta around three 16-pixel cells, and the clip loads
 * into both a native and a generic animation.
 */
#include "ui/artwork.h"

#include <gtest/gtest.h>
#include <wx/generic/animate.h>
#include <wx/image.h>

namespace wexolt {
namespace {

// An id with the size its picture must have. For icons the width is also the size asked for, so
// one id can appear at several sizes.
struct Expected {
  int id;
  int width;
  int height;
};

TEST(Artwork, BitmapsHaveTheirSizes) {
  const Expected bitmaps[] = {{180, 194, 88}, {189, 220, 74}, {190, 287, 74},
                              {192, 294, 74}, {233, 434, 85}, {270, 48, 16}};
  for (const Expected& expected : bitmaps) {
    SCOPED_TRACE(expected.id);
    const wxBitmap bitmap = LoadBitmapResource(expected.id);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), expected.width);
    EXPECT_EQ(bitmap.GetHeight(), expected.height);
  }
}

TEST(Artwork, IconsHaveTheirSizesAndSeeThroughCorners) {
  const Expected icons[] = {{128, 16, 16}, {128, 32, 32}, {128, 48, 48}, {244, 22, 22},
                            {245, 22, 22}, {246, 22, 22}, {247, 22, 22}, {260, 16, 16},
                            {261, 16, 16}};
  for (const Expected& expected : icons) {
    SCOPED_TRACE(testing::Message() << expected.id << " at " << expected.width);
    // The width is passed as the wanted size. An id must come in exactly that size, not a scaled
    // one.
    const wxBitmap icon = LoadIconResource(expected.id, expected.width);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), expected.width);
    EXPECT_EQ(icon.GetHeight(), expected.height);
    const wxImage image = icon.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    // OR-ing the three alphas gives zero only when the three corners are fully transparent. The
    // bottom-right corner is not checked.
    EXPECT_EQ(image.GetAlpha(0, expected.height - 1) | image.GetAlpha(expected.width - 1, 0) |
                  image.GetAlpha(0, 0),
              0)
        << "an icon's corners let the button show through";
  }
}

// Each call asks for a known id in a kind or size it lacks. 128 is an icon asked for as a bitmap,
// 244 exists only at 22 pixels, 128 exists only at 16, 32 and 48, and 190 is a bitmap asked for as
// an icon of size 0.
TEST(Artwork, UnknownIdsAndSizesGiveNothing) {
  EXPECT_FALSE(LoadBitmapResource(128).IsOk());
  EXPECT_FALSE(LoadBitmapResource(0).IsOk());
  EXPECT_FALSE(LoadIconResource(244, 16).IsOk());
  EXPECT_FALSE(LoadIconResource(128, 22).IsOk());
  EXPECT_FALSE(LoadIconResource(190, 0).IsOk());
  wxAnimation clip;
  EXPECT_FALSE(LoadAnimationResource(273, clip));
  // A failed load must also leave the animation object invalid.
  EXPECT_FALSE(clip.IsOk());
}

TEST(Artwork, StatusStripSeesThroughMagentaAroundItsThreeImages) {
  const wxImage strip = LoadBitmapResource(270).ConvertToImage();
  ASSERT_TRUE(strip.IsOk());
  EXPECT_FALSE(strip.HasAlpha());
  // The 48 by 16 strip holds three 16 by 16 cells side by side. Each cell's top-left pixel must be
  // pure magenta, and more than 20 of its 256 pixels must be another colour, so the cell is not
  // blank.
  for (int cell = 0; cell < 3; ++cell) {
    SCOPED_TRACE(cell);
    const int left = cell * 16;
    EXPECT_EQ(strip.GetRed(left, 0), 255);
    EXPECT_EQ(strip.GetGreen(left, 0), 0);
    EXPECT_EQ(strip.GetBlue(left, 0), 255);
    int drawn = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = left; x < left + 16; ++x) {
        const bool magenta =
            strip.GetRed(x, y) == 255 && strip.GetGreen(x, y) == 0 && strip.GetBlue(x, y) == 255;
        drawn += magenta ? 0 : 1;
      }
    }
    EXPECT_GT(drawn, 20);
  }
  // Done is green, failed is red, at the middle of their strokes.
  EXPECT_GT(strip.GetGreen(16 + 6, 12), strip.GetRed(16 + 6, 12));
  EXPECT_GT(strip.GetRed(32 + 8, 8), strip.GetGreen(32 + 8, 8));
}

TEST(Artwork, ProgramIconsComeInThreeSizes) {
  const wxIconBundle icons = ProgramIcons();
  ASSERT_EQ(icons.GetIconCount(), 3u);
  for (const int size : {16, 32, 48}) {
    const wxIcon icon = icons.GetIconOfExactSize(wxSize(size, size));
    EXPECT_TRUE(icon.IsOk()) << size;
  }
}

TEST(Artwork, RepairClipPlaysInTheNativeAndTheGenericControl) {
  wxAnimation native;
  ASSERT_TRUE(LoadAnimationResource(274, native));
  EXPECT_TRUE(native.IsOk());
  EXPECT_EQ(native.GetSize(), wxSize(40, 40));

  // The generic decoder tells the frames apart.
  wxAnimation generic = wxGenericAnimationCtrl::CreateCompatibleAnimation();
  // The animation from CreateCompatibleAnimation exposes each frame and its delay. Each frame must
  // have a positive delay and either a mask or alpha.
  ASSERT_TRUE(LoadAnimationResource(274, generic));
  ASSERT_GT(generic.GetFrameCount(), 1u);
  for (unsigned frame = 0; frame < generic.GetFrameCount(); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_GT(generic.GetDelay(frame), 0);
    const wxImage image = generic.GetFrame(frame);
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(image.HasMask() || image.HasAlpha()) << "the clip's corners are see-through";
  }
}

}  // namespace
}  // namespace wexolt
