/*
 * Fetches call arguments by 1-based position, treating position zero, a position past the end and
 * an omitted value all as absent.
 */
#include "platform/office/call_arguments.h"

namespace wexolt::platform::office {

const Variant* ArgumentAt(std::span<const Argument> arguments, std::size_t position) {
  if (position == 0 || position > arguments.size() || arguments[position - 1].value.IsOmitted()) {
    return nullptr;
  }
  return &arguments[position - 1].value;
}

std::string TextArgument(std::span<const Argument> arguments, std::size_t position) {
  const Variant* value = ArgumentAt(arguments, position);
  // Only a BSTR counts as text; any other type raises a type mismatch rather than being converted.
  if (value == nullptr || value->Type() != VariantType::kBstr) {
    throw AutomationError(kDispTypeMismatch, "a text argument is missing");
  }
  return value->Text();
}

bool FlagArgument(std::span<const Argument> arguments, std::size_t position) {
  const Variant* value = ArgumentAt(arguments, position);
  // A flag is true only for a nonzero bool, 16-bit or 32-bit integer, so text or any other type
  // reads as false.
  return value != nullptr && value->Integer() != 0 &&
         (value->Type() == VariantType::kBool || value->Type() == VariantType::kI2 ||
          value->Type() == VariantType::kI4);
}

}  // namespace wexolt::platform::office
