#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/automation/dispatch.h"

namespace wexolt::platform {

// The methods of the image control, called with InvokeKind::kMethod; each gives an I4.
namespace image_dispid {
inline constexpr DispId kLoadImageFile = 3;    // BSTR path, I4 format
inline constexpr DispId kSaveImageFile = 4;    // BSTR path, I4 format
inline constexpr DispId kGetImageFormat = 68;  // BSTR extension
}  // namespace image_dispid

// The image control: loads a picture file in a given format and writes the loaded picture again
// in another. Reads and writes BMP, JPEG, TIFF, PNG and GIF; of a GIF only the first picture.
// Bytes after the end of a picture are left to each format's decoder, which stops at the end its
// format marks. Safe to call from any thread; calls are served one at a time.
class ImageControl final : public Dispatch {
 public:
  ImageControl();
  ~ImageControl() override;
  ImageControl(const ImageControl&) = delete;
  ImageControl& operator=(const ImageControl&) = delete;

  // Serves the three methods. Raises AutomationError for another member, another kind of call,
  // or arguments of the wrong number or type.
  Variant Invoke(DispId id, InvokeKind kind, ResultType result,
                 std::span<const Argument> arguments) override;

  // The format code of a file name extension, in any letter case, without the dot; 0 for an
  // extension of no format the control reads.
  std::int32_t GetImageFormat(std::string_view extension);
  // Loads the file as a picture of the format, replacing the picture held so far; 0 when no
  // picture could be loaded, and nothing is held then.
  std::int32_t LoadImageFile(std::string_view path, std::int32_t format);
  // Writes the held picture to the path in the format; 0 when nothing was written, and then no
  // file is left at the path.
  std::int32_t SaveImageFile(std::string_view path, std::int32_t format);

 private:
  struct Picture;
  std::unique_ptr<Picture> picture_;
};

// Whether the file decodes as a picture of one of the control's formats, told by its content.
bool DecodesAsPicture(std::string_view path);

}  // namespace wexolt::platform
