/*
 * Wraps the image control's automation methods as typed calls. Each public method packs its
 * arguments as a text and, where needed, a 32-bit integer, then goes through InvokeForInteger,
 * which calls the method by its dispatch id and reads the result as a 32-bit integer.
 */
#include "salvage/doc/ax_image.h"

#include <string>

#include "platform/image/image_control.h"

namespace wexolt {

using platform::Argument;
using platform::Variant;

namespace {

Argument Text(std::string_view text) { return {Variant::Bstr(std::string(text)), false}; }
Argument Integer(std::int32_t value) { return {Variant::I4(value), false}; }

}  // namespace

// The format is one of the control's own codes, as GetImageFormat returns for an extension.
std::int32_t CAxImage::LoadImageFile(std::string_view path, std::int32_t format) {
  const Argument arguments[] = {Text(path), Integer(format)};
  return InvokeForInteger(platform::image_dispid::kLoadImageFile, arguments);
}

std::int32_t CAxImage::SaveImageFile(std::string_view path, std::int32_t format) {
  const Argument arguments[] = {Text(path), Integer(format)};
  return InvokeForInteger(platform::image_dispid::kSaveImageFile, arguments);
}

std::int32_t CAxImage::GetImageFormat(std::string_view extension) {
  const Argument arguments[] = {Text(extension)};
  return InvokeForInteger(platform::image_dispid::kGetImageFormat, arguments);
}

// An empty wrapper gives an empty result, whose integer is 0.
std::int32_t CAxImage::InvokeForInteger(platform::DispId id, std::span<const Argument> arguments) {
  // The result is requested as a 32-bit integer, so Integer() reads the value in the type it was
  // returned in.
  return InvokeHelper(id, platform::InvokeKind::kMethod, platform::ResultType::kI4, arguments)
      .Integer();
}

}  // namespace wexolt
