// The picture checks and decoders of the image control: the content sniff, then a load as each
// format the control reads, and a carved picture's conversion to JPEG; and where each format
// tells that the picture ends.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/image/image_control.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_formats.h"
#include "salvage/doc/carved_formats.h"

using wexolt::fuzz::FuzzInput;
namespace platform = wexolt::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "picture");
  const std::string& path = input.Path();
  platform::DecodesAsPicture(path);
  platform::ImageControl control;
  const std::int32_t jpeg = control.GetImageFormat("jpg");
  for (const platform::PictureFormat& format : platform::PictureFormats()) {
    if (control.LoadImageFile(path, control.GetImageFormat(format.extensions[0])) != 0) {
      control.SaveImageFile(FuzzInput::Folder("output") + "converted.jpg", jpeg);
    }
  }
  for (const wexolt::CarvedFormat& format : wexolt::CarvedFormats()) {
    platform::PictureBytes bytes(std::span<const std::uint8_t>(data, size));
    format.findEnd(bytes);
  }
  return 0;
}
