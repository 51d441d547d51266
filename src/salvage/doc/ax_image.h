#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/automation/dispatch_driver.h"

namespace wexolt {

// The client of the image control: loads a picture file in a format and saves it again in
// another. Calls on a wrapper that holds no control do nothing and give 0; a failing call raises
// platform::AutomationError.
class CAxImage : public platform::DispatchDriver {
 public:
  using DispatchDriver::DispatchDriver;

  // Nonzero when the control holds the picture loaded from the file.
  std::int32_t LoadImageFile(std::string_view path, std::int32_t format);
  // Nonzero when the picture loaded last was written to the path in the format.
  std::int32_t SaveImageFile(std::string_view path, std::int32_t format);
  // The control's format code for a file name extension.
  std::int32_t GetImageFormat(std::string_view extension);

 private:
  std::int32_t InvokeForInteger(platform::DispId id, std::span<const platform::Argument> arguments);
};

}  // namespace wexolt
