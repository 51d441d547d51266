#pragma once

namespace wexolt {

// Whether the word processor can be started as an automation server.
bool IsWordInstalled();

// Whether the word processor is one of the versions before 12.0, or cannot be started.
bool IsOldWord();

}  // namespace wexolt
