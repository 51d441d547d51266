#include "salvage/doc/carved_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/image/image_control.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_formats.h"
#include "support/bmp_fixture.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using platform::PictureBytes;
using platform::PictureKind;
using test_support::MakeBmp;
using test_support::PutLe;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// The carver checks a hit as its row's kind and then has the control load it by its row's
// extension: the two must name one format, or a hit checked as one is decoded as another.
TEST(CarvedFormats, EachExtensionNamesTheFormatItsHitsAreCheckedAs) {
  for (const CarvedFormat& format : CarvedFormats()) {
    SCOPED_TRACE(format.extension);
    const platform::PictureFormat* named = platform::FindFormatByExtension(format.extension);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->kind, format.kind);
  }
}

// Where the carver's row of the kind finds the end of the bytes.
std::optional<std::uint64_t> LengthOf(const std::string& bytes, PictureKind kind) {
  PictureBytes framed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  for (const CarvedFormat& format : CarvedFormats()) {
    if (format.kind == kind) {
      return format.findEnd(framed);
    }
  }
  ADD_FAILURE() << "the carver has no row of the kind";
  return std::nullopt;
}

// Each format's encoder writes a picture whose end the format tells: followed by more bytes, it
// is as long as it was written; cut short, its end is not found.
TEST(PictureEnds, EveryFormatTellsWhereAnEncodedPictureEnds) {
  ScratchFolder folder;
  platform::ImageControl control;
  WriteFileBytes(folder / "source.bmp", MakeBmp(7, 5));
  ASSERT_EQ(control.LoadImageFile(folder / "source.bmp", control.GetImageFormat("bmp")), 1);
  std::string junk;
  for (int i = 0; i < 5000; ++i) {
    junk += static_cast<char>((i * 37 + 11) & 0xFF);
  }
  for (const CarvedFormat& format : CarvedFormats()) {
    SCOPED_TRACE(format.extension);
    const std::string path = folder / ("picture." + std::string(format.extension));
    ASSERT_EQ(control.SaveImageFile(path, control.GetImageFormat(format.extension)), 1);
    const std::string picture = ReadFileBytes(path);
    EXPECT_EQ(LengthOf(picture, format.kind), picture.size());
    EXPECT_EQ(LengthOf(picture + junk, format.kind), picture.size());
    // Without its last byte; a BMP's last row is whole without its padding, 3 bytes here.
    const std::size_t cut = format.kind == PictureKind::kBmp ? 4 : 1;
    EXPECT_EQ(LengthOf(picture.substr(0, picture.size() - cut), format.kind), std::nullopt);
  }
}

// Where the end lies in structures an encoder of ours does not write.
TEST(PictureEnds, FollowEachFormatsOwnStructure) {
  const std::string jfif("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
  const std::string frame("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00", 13);
  const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  // Entropy data with a stuffed zero, a restart marker and fill bytes before a marker.
  const std::string entropy("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF", 9);

  // A little-endian TIFF whose two strips lie after its directory, the second one furthest.
  std::string tiff("II*\0", 4);
  PutLe(tiff, 8, 4);
  PutLe(tiff, 3, 2);
  const auto entry = [&tiff](int tag, int type, int count, std::uint32_t value) {
    PutLe(tiff, static_cast<std::uint32_t>(tag), 2);
    PutLe(tiff, static_cast<std::uint32_t>(type), 2);
    PutLe(tiff, static_cast<std::uint32_t>(count), 4);
    PutLe(tiff, value, 4);
  };
  entry(256, 3, 1, 1);
  entry(273, 4, 2, 50);             // offsets at 50: 300 and 100
  entry(279, 3, 2, 70 << 16 | 20);  // byte counts, in the entry: 20 and 70
  PutLe(tiff, 0, 4);
  tiff.resize(50, '\0');
  PutLe(tiff, 300, 4);
  PutLe(tiff, 100, 4);
  tiff.resize(400, 'x');

  const struct {
    const char* name;
    std::string bytes;
    PictureKind kind;
    std::optional<std::uint64_t> length;
  } cases[] = {
      {"JPEG to its end of image", jfif + frame + scan + entropy + "\xD9" + "tail",
       PictureKind::kJpeg, jfif.size() + frame.size() + scan.size() + entropy.size() + 1},
      {"JPEG broken off by another", jfif + frame + scan + "\x12\xFF\xD8\xFF",
       PictureKind::kJpeg, jfif.size() + frame.size() + scan.size() + 1},
      {"JPEG whose data runs to the end", jfif + frame + scan + "\x12\x34", PictureKind::kJpeg,
       std::nullopt},
      {"TIFF to the end of its furthest strip", tiff, PictureKind::kTiff, 320},
      {"TIFF whose strip runs past the end", tiff.substr(0, 319), PictureKind::kTiff,
       std::nullopt},
      {"BMP as long as its header states", MakeBmp(2, 2) + "tail", PictureKind::kBmp,
       MakeBmp(2, 2).size()},
      {"not a picture", "tail", PictureKind::kPng, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LengthOf(c.bytes, c.kind), c.length);
  }
}

}  // namespace
}  // namespace wexolt
