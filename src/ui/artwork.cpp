/*
 * Maps the windows' picture ids to picture bytes embedded at build time and decodes them on
 * demand. The bitmaps and icons are PNG, and animation 274 is GIF. Two tables pair each id, and
 * for icons a pixel size, with the function that yields its bytes. The lookups scan a table in
 * order and hand the first match to DecodePng. Nothing is cached, so every call decodes anew.
 */
#include "ui/artwork.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <span>

namespace wexolt {

namespace resources {
// Generated at build time from the files of res/art/.
std::span<const std::uint8_t> ArtBitmap180();
std::span<const std::uint8_t> ArtBitmap189();
std::span<const std::uint8_t> ArtBitmap190();
std::span<const std::uint8_t> ArtBitmap192();
std::span<const std::uint8_t> ArtBitmap233();
std::span<const std::uint8_t> ArtBitmap270();
std::span<const std::uint8_t> ArtIcon128Size16();
std::span<const std::uint8_t> ArtIcon128Size32();
std::span<const std::uint8_t> ArtIcon128Size48();
std::span<const std::uint8_t> ArtIcon244();
std::span<const std::uint8_t> ArtIcon245();
std::span<const std::uint8_t> ArtIcon246();
std::span<const std::uint8_t> ArtIcon247();
std::span<const std::uint8_t> ArtIcon260();
std::span<const std::uint8_t> ArtIcon261();
std::span<const std::uint8_t> ArtAnimation274();
}  // namespace resources

namespace {

using Bytes = std::span<const std::uint8_t> (*)();

// One embedded picture: id is what the windows ask for, and bytes is the accessor of its encoded
// data. Bitmaps leave size at 0.
struct Picture {
  int id;
  int size;  // icons only: the width and height in pixels
  Bytes bytes;
};

constexpr Picture kBitmaps[] = {
    {180, 0, resources::ArtBitmap180}, {189, 0, resources::ArtBitmap189},
    {190, 0, resources::ArtBitmap190}, {192, 0, resources::ArtBitmap192},
    {233, 0, resources::ArtBitmap233}, {270, 0, resources::ArtBitmap270},
};

constexpr int kProgramIconId = 128;

// Icon 128 comes in three sizes, so id alone does not pick an entry; LoadIconResource matches id
// and size together.
constexpr Picture kIcons[] = {
    {kProgramIconId, 16, resources::ArtIcon128Size16},
    {kProgramIconId, 32, resources::ArtIcon128Size32},
    {kProgramIconId, 48, resources::ArtIcon128Size48},
    {244, 22, resources::ArtIcon244},
    {245, 22, resources::ArtIcon245},
    {246, 22, resources::ArtIcon246},
    {247, 22, resources::ArtIcon247},
    {260, 16, resources::ArtIcon260},
    {261, 16, resources::ArtIcon261},
};

constexpr int kRepairAnimationId = 274;

wxBitmap DecodePng(Bytes bytes) {
  // The PNG handler is registered on the first decode only; later calls find it and add nothing.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  const std::span<const std::uint8_t> data = bytes();
  wxMemoryInputStream stream(data.data(), data.size());
  wxImage image;
  // Bytes that do not decode give an invalid bitmap, which callers test with IsOk.
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return {};
  return wxBitmap(image);
}

}  // namespace

wxBitmap LoadBitmapResource(int id) {
  for (const Picture& picture : kBitmaps) {
    if (picture.id == id) return DecodePng(picture.bytes);
  }
  return {};
}

wxBitmap LoadIconResource(int id, int size) {
  for (const Picture& picture : kIcons) {
    if (picture.id == id && picture.size == size) return DecodePng(picture.bytes);
  }
  return {};
}

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  // Collects one icon for each size of id 128: the 16, 32 and 48 pixel entries.
  for (const Picture& picture : kIcons) {
    if (picture.id != kProgramIconId) continue;
    wxIcon icon;
    icon.CopyFromBitmap(DecodePng(picture.bytes));
    icons.AddIcon(icon);
  }
  return icons;
}

bool LoadAnimationResource(int id, wxAnimation& clip) {
  // Only animation 274 is embedded; any other id fails without touching clip.
  if (id != kRepairAnimationId) return false;
  const std::span<const std::uint8_t> data = resources::ArtAnimation274();
  wxMemoryInputStream stream(data.data(), data.size());
  // Loads into the caller's clip, which knows whether the native or the generic control plays it.
  return clip.Load(stream, wxANIMATION_TYPE_GIF);
}

}  // namespace wexolt
