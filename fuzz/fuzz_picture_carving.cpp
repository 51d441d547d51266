// The picture carver over hostile bytes: every signature checked, each hit carved up to the end
// its format tells and converted through the image control, within the carving budget.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/image/image_control.h"
#include "salvage/doc/ax_image.h"
#include "salvage/doc/image_extractor.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.doc");
  wexolt::CAxImage control;
  control.AttachDispatch(std::make_shared<wexolt::platform::ImageControl>());
  wexolt::CImageExtractor extractor;
  extractor.ExtractImages(input.Path(), FuzzInput::Folder("output"), nullptr, nullptr, &control);
  return 0;
}
