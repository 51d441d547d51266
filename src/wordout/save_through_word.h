#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexolt {

// Longest output path, in characters, that keeps the input's own file name.
inline constexpr std::size_t kMaxOutputPathCharacters = 255;
// Longest file name, in bytes, that the file system takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Whether an output path must take its fall-back name: its whole path has more than 255
// characters, or its file name more bytes than the file system takes (a name of multi-byte
// characters reaches that limit well before 255 characters).
bool IsOutputPathTooLong(std::string_view path);

// The name under which the binary engine saves its next document: the input's file name in the
// output folder for the first one, "RepFile<n>.doc" after it or when the path would be too long.
std::string MakeRepairedDocName(std::string_view outputFolder, std::string_view sourcePath,
                                int savedCount);

}  // namespace wexolt
