#pragma once

#include <string_view>

#include "platform/file.h"

namespace wexolt::platform {

// Closes what was open, then opens an existing file for reading and writing the way a program asking for sole access does.
// A file without owner write permission counts as read-only and is refused, also for a superuser
// who could write it anyway; so is a file another program holds with an exclusive lock.
bool OpenForSoleWriting(File& file, std::string_view path);

// Closes what was open, then opens an existing file for reading only, as long as no other program
// holds it: one that keeps an exclusive lock on it (a whole-file lock, or a write lock on any of
// its bytes) has it to itself. Write permission does not matter.
bool OpenForReadingUnlessHeld(File& file, std::string_view path);

}  // namespace wexolt::platform
