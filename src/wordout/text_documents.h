#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexolt {

// The most of a text file that the binary engine hands to the word processor as a text of its
// own, when the processor cannot take the file.
inline constexpr std::size_t kTextHeadLimit = 64 * 1024;

// The text of a UTF-8 text file's first kTextHeadLimit bytes, up to its first zero byte. A
// malformed sequence becomes U+FFFD; a character that the limit cuts in two is left out whole.
// "" when the file cannot be opened for reading and writing.
std::string ReadTextFileHead(std::string_view path);

}  // namespace wexolt
