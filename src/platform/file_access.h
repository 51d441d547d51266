#pragma once

#include <string_view>

#include "platform/file.h"

namespace wexolt::platform {

// Closes what was open, then opens an existing file for reading and writing the way a program asking for sole access does.
// A file without owner write permission counts as read-only and is refused, also for a superuser
// who could write it anyway; so is a file another program holds with an exclusive lock.
bool OpenForSoleWriting(File& file, std::string_view path);

}  // namespace wexolt::platform
