#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wexolt {

struct RgbColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// The colour of a status list cell's text: its own for each status word of run/row_status.h;
// empty for any other text, which takes the list's normal colour.
std::optional<RgbColour> StatusTextColour(std::string_view cellText);

}  // namespace wexolt
