// The name of a run's output folder: "Rec_" and the UTC date under the chosen destination.

#include "app/output_naming.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace wexolt {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr std::string_view kRunFolderPrefix = "Rec_";

// Numbers tried after the plain name: far more runs than a day holds or files than a run holds,
// yet a folder that claims every name cannot hold the program for hours.
constexpr int kMaxFolderNumbers = 10000;

}  // namespace

std::string GetMonthName(int month) {
  if (month < 1 || month > static_cast<int>(kMonthNames.size())) {
    return {};
  }
  return std::string(kMonthNames[static_cast<std::size_t>(month - 1)]);
}

std::string GetDateText(const platform::UtcClock& clock) {
  const platform::UtcDateTime now = clock.Now();
  return std::to_string(now.day) + " " + GetMonthName(now.month) + " " + std::to_string(now.year);
}

std::string MakeOutputRootPath(std::string_view destination, const platform::UtcClock& clock) {
  // The date is taken once, so that a run started at midnight keeps one date in all its tries.
  return FirstFreeFolder(std::string(destination) + std::string(kRunFolderPrefix) +
                         GetDateText(clock));
}

std::string FirstFreeFolder(std::string_view basePath) {
  // The test looks at the name itself, so a file or a link standing there also takes it.
  const std::string base(basePath);
  if (!platform::PathExists(base)) {
    return base + platform::kPathSeparator;
  }
  for (int n = 0; n < kMaxFolderNumbers; ++n) {
    const std::string numbered = base + "(" + std::to_string(n) + ")";
    if (!platform::PathExists(numbered)) {
      return numbered + platform::kPathSeparator;
    }
  }
  return {};
}

}  // namespace wexolt
