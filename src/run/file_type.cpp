#include "run/file_type.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/file_signatures.h"

namespace wexolt {

namespace {

constexpr std::array<std::string_view, 4> kPackageMarkers = {".DOCX", ".DOCM", ".DOTX", ".DOTM"};

// The first two bytes of a file; fewer when it is shorter, none when it does not open for reading
// or another program holds it (missing, not a file, locked). The input is never written, so it is
// opened for reading only, and a read-only file is told by its bytes like any other.
std::size_t ReadFirstTwoBytes(std::string_view path,
                              std::array<std::uint8_t, platform::kKindMarkSize>& head) {
  platform::File file;
  if (!platform::OpenForReadingUnlessHeld(file, path)) {
    return 0;
  }
  return file.Read(head.data(), head.size());
}

std::string UpperCaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

// A marker at the very start is a name with no stem, such as a hidden ".docx"; it does not count.
bool PathNamesPackage(std::string_view path) {
  const std::string upper = UpperCaseAscii(path);
  for (const std::string_view marker : kPackageMarkers) {
    if (upper.find(marker, 1) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

int DetectPackageFile(std::string_view path) {
  std::array<std::uint8_t, platform::kKindMarkSize> head{};
  const std::span<const std::uint8_t> firstBytes(head.data(), ReadFirstTwoBytes(path, head));
  if (platform::StartsWithKindMark(firstBytes, platform::kZipSignature)) {
    return 1;
  }
  if (platform::StartsWithKindMark(firstBytes, platform::kCompoundFileSignature)) {
    return 0;
  }
  return PathNamesPackage(path) ? 1 : 0;
}

}  // namespace wexolt
