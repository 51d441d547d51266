#pragma once

#include <cstdint>
#include <string>

namespace wexolt::test_support {

// Makes the file that many bytes longer, the new bytes a hole that takes no room on the disk.
void AppendHole(const std::string& path, std::uint64_t bytes);

// The bytes the file takes on its disk: its allocated blocks.
std::uint64_t DiskBytesOf(const std::string& path);

}  // namespace wexolt::test_support
