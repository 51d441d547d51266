#include "salvage/doc/root_entry.h"

#include <array>
#include <cstring>

namespace wexolt {

namespace {

// The "Root Entry" name as a directory entry holds it, in UTF-16LE.
constexpr std::array<std::uint8_t, kRootEntryNameBytes> kRootEntryName = {
    'R', 0, 'o', 0, 'o', 0, 't', 0, ' ', 0, 'E', 0, 'n', 0, 't', 0, 'r', 0, 'y', 0};

}  // namespace

bool IsRootEntryAt(const std::uint8_t* bytes) {
  return std::memcmp(bytes, kRootEntryName.data(), kRootEntryName.size()) == 0;
}

}  // namespace wexolt
