#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/image/picture_bytes.h"
#include "platform/image/picture_header.h"

namespace wexolt::platform {

// What the image control knows of one picture format: the names it goes by, its code, and how its
// header is read and checked before the decoder sees it. The control, the checks and the carver
// all read these rows; a format the control reads is one row.
struct PictureFormat {
  PictureKind kind;
  // The file name extensions that name the format, in lower case; the control takes them in any
  // letter case.
  std::array<std::string_view, 2> extensions;
  // The decoding library's own type number for the format, which the control gives out as its
  // format code.
  std::int32_t code;
  // Reads the header as the format's decoder reads it.
  std::optional<PictureHeader> (*readHeader)(PictureBytes& bytes);
  // What else the decoder takes on trust, once the header passed; null when the header is all.
  bool (*isSound)(PictureBytes& bytes);
};

// Every format, in the order of their kinds, which is the order the control tries them in on a
// file of unknown kind.
std::span<const PictureFormat> PictureFormats();
const PictureFormat& FormatOf(PictureKind kind);
// The format that the extension names, in any letter case and without the dot; null for none.
const PictureFormat* FindFormatByExtension(std::string_view extension);
// The format of the code; null for 0 and for a code of no format.
const PictureFormat* FindFormatByCode(std::int32_t code);

}  // namespace wexolt::platform
