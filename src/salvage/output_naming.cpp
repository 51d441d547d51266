// The names of a run's output: the "Rec_" run folder, the numbered per-file folders and the
// documents saved into them, with the fall-backs of paths that would be too long.

#include "salvage/output_naming.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace wexolt {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr std::string_view kRunFolderPrefix = "Rec_";
constexpr std::string_view kRepairNamePrefix = "RepFile";
constexpr std::string_view kRepairedDocExtension = ".doc";

// Numbers tried after the plain name: far more runs than a day holds or files than a run holds,
// yet a folder that claims every name cannot hold the program for hours.
constexpr int kMaxFolderNumbers = 10000;

}  // namespace

bool IsOutputPathTooLong(std::string_view path) {
  return platform::CountCharacters(path) > kMaxOutputPathCharacters ||
         platform::GetFileNameFromPath(path).size() > kMaxFileNameBytes;
}

std::string OutputNameOrFallBack(std::string_view folder, std::string_view name,
                                 std::string_view fallBackName) {
  const std::string path = std::string(folder) + std::string(name);
  return IsOutputPathTooLong(path) ? std::string(folder) + std::string(fallBackName) : path;
}

std::string NumberedRepairName(int number, std::string_view extension) {
  return std::string(kRepairNamePrefix) + std::to_string(number) + std::string(extension);
}

std::string MakeRepairedDocName(std::string_view outputFolder, std::string_view sourcePath,
                                int savedCount) {
  const std::string fallBack = NumberedRepairName(savedCount, kRepairedDocExtension);
  if (savedCount != 0) {
    return std::string(outputFolder) + fallBack;
  }
  return OutputNameOrFallBack(outputFolder, platform::GetFileNameFromPath(sourcePath), fallBack);
}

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

std::string MakeFileOutputFolder(std::string_view root, std::string_view name) {
  // Without a run folder the files would land in the current folder.
  if (!platform::HasTrailingSeparator(root)) {
    return {};
  }
  return FirstFreeFolder(std::string(root) + std::string(name));
}

bool IsFileFolderTooLong(std::string_view folder) {
  return platform::CountCharacters(folder) > kMaxFileFolderCharacters;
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
