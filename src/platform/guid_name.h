#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform {

// A new random (version 4) GUID as 38 characters: "{", upper-case hexadecimal groups of 8, 4, 4,
// 4 and 12 digits joined by "-", "}". Used to name scratch files.
std::string MakeGuidName();

// Whether the name has the shape MakeGuidName gives, in hexadecimal digits of either case and of
// any version: how scratch names left by an earlier run are known.
bool IsGuidName(std::string_view name);

}  // namespace wexolt::platform
