#pragma once

namespace wexolt {

// The sub-folders of a file's output folder that hold the pictures salvaged for it: carved from
// the bytes of a binary document, or taken from a package's media.
inline constexpr char kDocPictureFolder[] = "pictures/";
inline constexpr char kPackagePictureFolder[] = "Media/";

}  // namespace wexolt
