#include "platform/file_copy.h"

#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/stream_window.h"

namespace wexolt::platform {

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  File source;
  if (!source.Open(from, OpenMode::kRead)) {
    return false;
  }
  File target;
  if (!target.Open(to, failIfExists ? OpenMode::kCreateNew : OpenMode::kCreateReadWrite)) {
    return false;
  }
  std::vector<char> window(kStreamWindow);
  while (true) {
    const std::size_t count = source.Read(window.data(), window.size());
    if (source.ReadFailed() || (count > 0 && !target.Write(window.data(), count))) {
      target.Close();
      RemoveFile(to);
      return false;
    }
    if (count == 0) {
      return true;
    }
  }
}

}  // namespace wexolt::platform
