#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/image/picture_bytes.h"
#include "platform/image/picture_header.h"

namespace wexolt {

// What the picture carver knows of one format it finds in raw bytes. The header reading and the
// checks before decoding are the image control's, in its own row of the format table
// (platform::PictureFormats()); this row adds what only carving needs.
struct CarvedFormat {
  platform::PictureKind kind;
  // Names the carved file, and is what the control is asked the format code of.
  std::string_view extension;
  // Whether the format's signature starts at the bytes; reads at most the 11 from there on.
  bool (*startsAt)(const std::uint8_t* bytes);
  // Where the framed picture ends as its format tells it (picture_end.h).
  std::optional<std::uint64_t> (*findEnd)(platform::PictureBytes& bytes);
};

// Every format the carver looks for, in the order their signatures are tested.
std::span<const CarvedFormat> CarvedFormats();
// The first format whose signature starts at the bytes; null when none does. Reads the 11 bytes
// from the position on.
const CarvedFormat* MatchCarvedFormat(const std::uint8_t* bytes);

}  // namespace wexolt
