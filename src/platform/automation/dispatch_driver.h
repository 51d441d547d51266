#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "platform/automation/dispatch.h"

namespace wexolt::platform {

// The client side of one automation object: holds it, calls it, and lets it go when released or
// destroyed. A driver that holds no object is empty; calls on it do nothing and raise nothing.
class DispatchDriver {
 public:
  DispatchDriver() = default;
  explicit DispatchDriver(std::shared_ptr<Dispatch> object) : object_(std::move(object)) {}

  // Starts the server registered under the program id in the system registry; false when it
  // cannot be started, leaving the driver empty.
  bool CreateDispatch(std::string_view progId);
  void AttachDispatch(std::shared_ptr<Dispatch> object) { object_ = std::move(object); }
  void ReleaseDispatch() { object_.reset(); }

  bool HasObject() const { return object_ != nullptr; }

 protected:
  // Calls the held object. A dispatch result comes back as an object (null when the server gave
  // none), a text result as a BSTR. Raises AutomationError when the call fails or the result has
  // another type than asked for.
  Variant InvokeHelper(DispId id, InvokeKind kind, ResultType result,
                       std::span<const Argument> arguments = {});

 private:
  std::shared_ptr<Dispatch> object_;
};

}  // namespace wexolt::platform
