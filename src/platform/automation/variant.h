#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wexolt::platform {

class Dispatch;

// The kinds of value that travel through automation calls.
enum class VariantType {
  kEmpty,
  kError,     // a status code; DISP_E_PARAMNOTFOUND marks an omitted argument
  kBool,      // VARIANT_TRUE (-1) or VARIANT_FALSE (0)
  kI2,        // 16-bit integer
  kI4,        // 32-bit integer
  kBstr,      // text
  kDispatch,  // an automation object, possibly none
};

// The status code of an omitted optional argument.
inline constexpr std::int32_t kParamNotFound = static_cast<std::int32_t>(0x80020004u);
inline constexpr std::int16_t kVariantTrue = -1;
inline constexpr std::int16_t kVariantFalse = 0;

// One value of an automation call: an argument or a result.
class Variant {
 public:
  Variant() = default;

  static Variant Omitted() { return Error(kParamNotFound); }
  static Variant Error(std::int32_t code);
  static Variant Bool(bool value);
  static Variant I2(std::int16_t value);
  static Variant I4(std::int32_t value);
  static Variant Bstr(std::string text);
  static Variant Object(std::shared_ptr<Dispatch> object);

  VariantType Type() const { return type_; }
  bool IsOmitted() const { return type_ == VariantType::kError && integer_ == kParamNotFound; }

  // The integer of an error, bool (-1 or 0), I2 or I4 value; 0 for other types.
  std::int32_t Integer() const { return integer_; }
  // The text of a BSTR; empty for other types.
  const std::string& Text() const { return text_; }
  // The object of a dispatch value; null for other types.
  const std::shared_ptr<Dispatch>& Object() const { return object_; }

 private:
  VariantType type_ = VariantType::kEmpty;
  std::int32_t integer_ = 0;
  std::string text_;
  std::shared_ptr<Dispatch> object_;
};

}  // namespace wexolt::platform
