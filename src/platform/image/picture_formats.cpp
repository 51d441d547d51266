/*
 * Holds the table of picture formats the image control reads, and looks rows up by kind, by file
 * extension in any ASCII letter case, or by format code. FormatOf indexes the table directly by
 * kind, which the static_assert ties to each row's position.
 */
#include "platform/image/picture_formats.h"

#include <wx/gdicmn.h>

#include <cstddef>

#include "platform/image/bmp_structure.h"
#include "platform/image/png_chunks.h"

namespace wexolt::platform {

namespace {

// The library reads more formats, but its own decoders of those crash on damaged input.
constexpr PictureFormat kFormats[] = {
    {PictureKind::kBmp, {"bmp"}, wxBITMAP_TYPE_BMP, &ReadBmpHeader, &IsSoundBmp},
    {PictureKind::kJpeg, {"jpg", "jpeg"}, wxBITMAP_TYPE_JPEG, &ReadJpegHeader, nullptr},
    {PictureKind::kTiff, {"tif", "tiff"}, wxBITMAP_TYPE_TIFF, &ReadTiffHeader, nullptr},
    {PictureKind::kPng, {"png"}, wxBITMAP_TYPE_PNG, &ReadPngHeader, &IsSoundPng},
    {PictureKind::kGif, {"gif"}, wxBITMAP_TYPE_GIF, &ReadGifHeader, nullptr},
};

// Row i must have kind i; reordering the table or the enum without the other fails the build.
constexpr bool RowsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    if (static_cast<std::size_t>(kFormats[i].kind) != i) {
      return false;
    }
  }
  return true;
}
static_assert(RowsInKindOrder(), "FormatOf finds a format's row at its kind");

// Only ASCII letters are lowered, whatever the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLettersIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() { return kFormats; }

const PictureFormat& FormatOf(PictureKind kind) { return kFormats[static_cast<std::size_t>(kind)]; }

const PictureFormat* FindFormatByExtension(std::string_view extension) {
  for (const PictureFormat& format : kFormats) {
    for (const std::string_view known : format.extensions) {
      // Unused slots of the two-name array are empty and skipped, and the first row that matches
      // wins.
      if (!known.empty() && SameLettersIgnoringCase(known, extension)) {
        return &format;
      }
    }
  }
  return nullptr;
}

const PictureFormat* FindFormatByCode(std::int32_t code) {
  for (const PictureFormat& format : kFormats) {
    // 0 is refused before any row is compared, so it never names a format.
    if (code != 0 && format.code == code) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace wexolt::platform
