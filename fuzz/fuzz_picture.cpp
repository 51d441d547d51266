// The picture checks and decoders of the image control: the content sniff, then a load as each
// format the control reads, and a carved picture's conversion to JPEG; and where each format
// tells that the picture ends.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "platform/image/image_control.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_end.h"

using wexolt::fuzz::FuzzInput;
namespace platform = wexolt::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "picture");
  const std::string& path = input.Path();
  platform::DecodesAsPicture(path);
  platform::ImageControl control;
  const std::int32_t jpeg = control.GetImageFormat("jpg");
  for (const std::string_view extension : {"bmp", "jpg", "tif", "png", "gif"}) {
    if (control.LoadImageFile(path, control.GetImageFormat(extension)) != 0) {
      control.SaveImageFile(FuzzInput::Folder("output") + "converted.jpg", jpeg);
    }
  }
  for (const platform::PictureKind kind :
       {platform::PictureKind::kBmp, platform::PictureKind::kJpeg, platform::PictureKind::kTiff,
        platform::PictureKind::kPng, platform::PictureKind::kGif}) {
    platform::PictureBytes bytes(std::span<const std::uint8_t>(data, size));
    platform::PictureLength(bytes, kind);
  }
  return 0;
}
