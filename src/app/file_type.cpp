#include "app/file_type.h"

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/file_access.h"

namespace wexolt {

namespace {

constexpr std::array<std::string_view, 4> kPackageMarkers = {".DOCX", ".DOCM", ".DOTX", ".DOTM"};

// "PK", the start of every zip local header.
constexpr std::uint8_t kPackageFirstByte = 0x50;
constexpr std::uint8_t kPackageSecondByte = 0x4B;
// The start of the compound-file signature.
constexpr std::uint8_t kCompoundFirstByte = 0xD0;
constexpr std::uint8_t kCompoundSecondByte = 0xCF;

// The first two bytes of a file; fewer when it is shorter, none when it does not open for reading
// or another program holds it (missing, not a file, locked). The input is never written, so it is
// opened for reading only, and a read-only file is told by its bytes like any other.
std::size_t ReadFirstTwoBytes(std::string_view path, std::array<std::uint8_t, 2>& head) {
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
  std::array<std::uint8_t, 2> head{};
  if (ReadFirstTwoBytes(path, head) == head.size()) {
    if (head[0] == kPackageFirstByte && head[1] == kPackageSecondByte) {
      return 1;
    }
    if (head[0] == kCompoundFirstByte && head[1] == kCompoundSecondByte) {
      return 0;
    }
  }
  return PathNamesPackage(path) ? 1 : 0;
}

}  // namespace wexolt
