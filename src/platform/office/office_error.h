#pragma once

#include <string>

#include "platform/automation/dispatch.h"

namespace wexolt::platform::office {

// Fails the server's call as the word processor fails one: with an exception and its text.
[[noreturn]] inline void Raise(const std::string& what) {
  throw AutomationError(kDispException, what);
}

}  // namespace wexolt::platform::office
