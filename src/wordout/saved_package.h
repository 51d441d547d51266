#pragma once

#include <optional>
#include <string_view>

namespace wexolt {

// Whether a file the word processor saved begins with the zip signature "PK", that is, whether
// it is a package; empty when the file cannot be opened for reading and writing.
std::optional<bool> BeginsAsZipPackage(std::string_view path);

}  // namespace wexolt
