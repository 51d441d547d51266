#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexolt {

// Longest output path, in characters, that keeps the input's own file name.
inline constexpr std::size_t kMaxOutputPathCharacters = 255;

// The name under which the binary engine saves its next document: the input's file name in the
// output folder for the first one, "RepFile<n>.doc" after it or when the path would be too long.
std::string MakeRepairedDocName(std::string_view outputFolder, std::string_view sourcePath,
                                int savedCount);

}  // namespace wexolt
