#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/automation/dispatch.h"

namespace wexolt::platform::office {

// The arguments of a call to the server's objects, by their 1-based positions in the member's
// table.

// The argument at the position; null when it is missing or omitted.
const Variant* ArgumentAt(std::span<const Argument> arguments, std::size_t position);
// The text at the position; a type mismatch when there is none.
std::string TextArgument(std::span<const Argument> arguments, std::size_t position);
// Whether the argument at the position is a true flag or number; false when it is missing.
bool FlagArgument(std::span<const Argument> arguments, std::size_t position);

}  // namespace wexolt::platform::office
