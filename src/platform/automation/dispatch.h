#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/automation/variant.h"

namespace wexolt::platform {

// Identifies a method or property of an automation object.
using DispId = std::int32_t;

enum class InvokeKind { kMethod, kPropertyGet, kPropertyPut };

// What the caller expects back from a call.
enum class ResultType { kNone, kBstr, kDispatch, kI4 };

// One argument as the server receives it: a value, passed by reference when the wrapper declares
// the parameter as a VARIANT pointer, by value when it declares a plain BSTR, BOOL or long.
struct Argument {
  Variant value;
  bool byReference = false;
};

// Status codes a failing call carries.
inline constexpr std::int32_t kDispTypeMismatch = static_cast<std::int32_t>(0x80020005u);
inline constexpr std::int32_t kDispException = static_cast<std::int32_t>(0x80020009u);

// Raised by a failing automation call. The only exception of the automation layer.
class AutomationError : public std::runtime_error {
 public:
  AutomationError(std::int32_t code, const std::string& description)
      : std::runtime_error(description), code_(code) {}
  std::int32_t Code() const { return code_; }

 private:
  std::int32_t code_;
};

// An automation object, called by identifier and kind with its arguments in the server's order.
// A failing call raises AutomationError.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  virtual Variant Invoke(DispId id, InvokeKind kind, ResultType result,
                         std::span<const Argument> arguments) = 0;
};

}  // namespace wexolt::platform
