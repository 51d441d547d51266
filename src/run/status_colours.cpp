#include "run/status_colours.h"

namespace wexolt {

std::optional<RgbColour> StatusTextColour(std::string_view cellText) {
  // The whole text, compared exactly: a path that merely contains a status word keeps the
  // list's colour.
  if (cellText == "Done") {
    return RgbColour{78, 0, 240};
  }
  if (cellText == "Processing...") {
    return RgbColour{0, 180, 0};
  }
  if (cellText == "Failed") {
    return RgbColour{255, 0, 0};
  }
  return std::nullopt;
}

}  // namespace wexolt
