#pragma once

#include <string_view>

namespace wexolt {

// 1 when the file is to be treated as an Open XML package, 0 otherwise. A file that opens for
// reading and writing is told by its first two bytes ("PK" a package, D0 CF a compound file);
// any other file by its path: a package when ".DOCX", ".DOCM", ".DOTX" or ".DOTM" stands in it,
// in any case, after its first character.
int DetectPackageFile(std::string_view path);

}  // namespace wexolt
