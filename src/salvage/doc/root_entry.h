#pragma once

#include <cstddef>
#include <cstdint>

namespace wexolt {

// Bytes of the "Root Entry" name that mark a directory block.
inline constexpr std::size_t kRootEntryNameBytes = 20;

// Whether the bytes begin with the UTF-16LE name "Root Entry"; nothing else of the entry counts.
bool IsRootEntryAt(const std::uint8_t* bytes);

}  // namespace wexolt
