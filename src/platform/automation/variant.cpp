/*
 * Each factory starts from an empty value and sets the type and one payload, so the other
 * accessors keep their defaults of 0, empty text and null.
 */
#include "platform/automation/variant.h"

#include <utility>

namespace wexolt::platform {

Variant Variant::Error(std::int32_t code) {
  Variant value;
  value.type_ = VariantType::kError;
  value.integer_ = code;
  return value;
}

Variant Variant::Bool(bool flag) {
  Variant value;
  value.type_ = VariantType::kBool;
  // Stored as -1 or 0, not as 1 or 0.
  value.integer_ = flag ? kVariantTrue : kVariantFalse;
  return value;
}

Variant Variant::I2(std::int16_t number) {
  Variant value;
  value.type_ = VariantType::kI2;
  value.integer_ = number;
  return value;
}

Variant Variant::I4(std::int32_t number) {
  Variant value;
  value.type_ = VariantType::kI4;
  value.integer_ = number;
  return value;
}

Variant Variant::Bstr(std::string text) {
  Variant value;
  value.type_ = VariantType::kBstr;
  value.text_ = std::move(text);
  return value;
}

Variant Variant::Object(std::shared_ptr<Dispatch> object) {
  Variant value;
  value.type_ = VariantType::kDispatch;
  // Object(nullptr) still gives a dispatch value, which differs from an empty one.
  value.object_ = std::move(object);
  return value;
}

}  // namespace wexolt::platform
