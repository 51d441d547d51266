#include "wordout/saved_package.h"

#include <array>
#include <cstddef>

#include "platform/file.h"

namespace wexolt {

std::optional<bool> BeginsAsZipPackage(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kReadWrite)) {
    return std::nullopt;
  }
  std::array<char, 2> head{};
  const std::size_t count = file.Read(head.data(), head.size());
  return count == head.size() && head[0] == 'P' && head[1] == 'K';
}

}  // namespace wexolt
