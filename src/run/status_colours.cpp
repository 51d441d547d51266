#include "run/status_colours.h"

#include <array>

#include "run/row_status.h"

namespace wexolt {

namespace {

constexpr RgbColour kDoneBlue{78, 0, 240};
constexpr RgbColour kProcessingGreen{0, 180, 0};
constexpr RgbColour kFailedRed{255, 0, 0};

struct WordColour {
  std::string_view word;
  RgbColour colour;
};

constexpr std::array<WordColour, 3> kWordColours = {{
    {kDoneStatus, kDoneBlue},
    {kProcessingStatus, kProcessingGreen},
    {kFailedStatus, kFailedRed},
}};

}  // namespace

std::optional<RgbColour> StatusTextColour(std::string_view cellText) {
  // The whole text, compared exactly: a path that merely contains a status word keeps the
  // list's colour.
  for (const WordColour& entry : kWordColours) {
    if (cellText == entry.word) {
      return entry.colour;
    }
  }
  return std::nullopt;
}

}  // namespace wexolt
