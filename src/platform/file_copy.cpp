#include "platform/file_copy.h"

#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"

namespace wexolt::platform {

namespace {

constexpr std::size_t kCopyWindow = 64 * 1024;

}  // namespace

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  File source;
  if (!source.Open(from, OpenMode::kRead)) {
    return false;
  }
  File target;
  if (!target.Open(to, failIfExists ? OpenMode::kCreateNew : OpenMode::kCreateReadWrite)) {
    return false;
  }
  std::vector<char> window(kCopyWindow);
  while (true) {
    const std::size_t count = source.Read(window.data(), window.size());
    if (count == 0) {
      break;
    }
    if (!target.Write(window.data(), count)) {
      target.Close();
      RemoveFile(to);
      return false;
    }
  }
  return true;
}

}  // namespace wexolt::platform
