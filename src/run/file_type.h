#pragma once

#include <string_view>

namespace wexolt {

// 1 when the file is to be treated as an Open XML package, 0 otherwise. A file that opens for
// reading and that no other program holds with an exclusive lock is told by its first two bytes
// ("PK" a package, D0 CF a compound file), also when it is read-only; any other file by its path:
// a package when ".DOCX", ".DOCM", ".DOTX" or ".DOTM" stands in it, in any case, after its first
// character.
int DetectPackageFile(std::string_view path);

}  // namespace wexolt
