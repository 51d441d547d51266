#pragma once

#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace wexolt {

// The sub-folders of a file's output folder that hold the pictures salvaged for it: carved from
// the bytes of a binary document, or taken from a package's media.
inline constexpr char kDocPictureFolder[] = "pictures/";
inline constexpr char kPackagePictureFolder[] = "Media/";

// The picture folder of an output folder, which may come without its trailing separator.
inline std::string PictureFolderOf(std::string_view outputFolder, std::string_view pictureFolder) {
  return platform::WithTrailingSeparator(outputFolder) + std::string(pictureFolder);
}

}  // namespace wexolt
