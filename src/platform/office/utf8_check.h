#pragma once

#include <optional>
#include <string>

namespace wexolt::platform::office {

// Whether the file's bytes are UTF-8 throughout (read in 64 KiB windows); nullopt when it cannot
// be read. A text file goes to the word processor as UTF-8 when they are, as Windows-1252 when not.
std::optional<bool> IsUtf8File(const std::string& path);

}  // namespace wexolt::platform::office
