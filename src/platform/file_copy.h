#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file.h"

namespace wexolt::platform {

// Copies a regular file through one stream window. With failIfExists the copy is refused when
// anything stands at the target; otherwise a file there is replaced. A copy that cannot be
// finished, for a failed read or write, is removed, so no half copy passes for a whole one.
// The holes of a sparse file stay holes in the copy, and a file that grows while it is copied is
// copied as long as it was when opened.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

// The same from a file already open, as far as its length: the bytes of data the copy wrote,
// holes left out; nothing when the copy failed or was refused. The source's position is moved.
// Made for the scratch copies of an input, which may be as large as the input: a copy that would
// leave less than the free-space margin on the target's disk is not begun, and counts as a write
// that met a full disk.
std::optional<std::uint64_t> CopyOpenFile(File& source, std::string_view to, bool failIfExists);

}  // namespace wexolt::platform
