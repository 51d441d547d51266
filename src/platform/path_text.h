#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform {

// The one separator of path components. Folder paths handed between routines carry it at the end.
inline constexpr char kPathSeparator = '/';

bool HasTrailingSeparator(std::string_view path);
// The path with one separator at its end; an empty path stays empty.
std::string WithTrailingSeparator(std::string_view path);
// The path without separators at its end; the root folder stays "/".
std::string WithoutTrailingSeparator(std::string_view path);
// The path with each "\" turned into the separator: names written on Windows, such as those in
// zip packages, may use either to separate folders.
std::string ToFolderSeparators(std::string_view path);

// The text after the last separator; the whole path when it holds none.
std::string GetFileNameFromPath(std::string_view path);
// The text before the last separator, without it; empty when the path holds none.
std::string GetFolderFromPath(std::string_view path);
// The text from the last "." of the whole path to its end, the dot included; the whole path when
// it holds no ".". The dot is sought in the whole path, not only in its last component.
std::string GetFileExtension(std::string_view path);

}  // namespace wexolt::platform
