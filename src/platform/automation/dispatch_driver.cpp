#include "platform/automation/dispatch_driver.h"

#include "platform/automation/automation_registry.h"

namespace wexolt::platform {

namespace {

// The result as the caller asked for it: an empty value stands for "no object", anything else
// of the wrong type is a failed call.
Variant CheckResult(Variant value, ResultType result) {
  switch (result) {
    case ResultType::kNone:
      return {};
    case ResultType::kBstr:
      if (value.Type() == VariantType::kBstr) {
        return value;
      }
      break;
    case ResultType::kI4:
      if (value.Type() == VariantType::kI4) {
        return value;
      }
      break;
    case ResultType::kDispatch:
      if (value.Type() == VariantType::kDispatch) {
        return value;
      }
      if (value.Type() == VariantType::kEmpty) {
        return Variant::Object(nullptr);
      }
      break;
  }
  throw AutomationError(kDispTypeMismatch, "automation result of an unexpected type");
}

}  // namespace

bool DispatchDriver::CreateDispatch(std::string_view progId) {
  object_ = SystemAutomationRegistry().Create(progId);
  return object_ != nullptr;
}

Variant DispatchDriver::InvokeHelper(DispId id, InvokeKind kind, ResultType result,
                                     std::span<const Argument> arguments) {
  if (!object_) {
    return result == ResultType::kDispatch ? Variant::Object(nullptr) : Variant();
  }
  // Held for the call, so that a server dropping its last reference cannot pull the object away.
  const std::shared_ptr<Dispatch> object = object_;
  return CheckResult(object->Invoke(id, kind, result, arguments), result);
}

}  // namespace wexolt::platform
