#pragma once

#include <string>

namespace wexolt::platform {

// A new random (version 4) GUID as 38 characters: "{", upper-case hexadecimal groups of 8, 4, 4,
// 4 and 12 digits joined by "-", "}". Used to name scratch files.
std::string MakeGuidName();

}  // namespace wexolt::platform
