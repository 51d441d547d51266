/*
 * Reads at most the zip signature's length from the start of a saved file and compares those bytes
 * with the signature.
 */
#include "wordout/saved_package.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file.h"
#include "platform/file_signatures.h"

namespace wexolt {

std::optional<bool> BeginsAsZipPackage(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kReadWrite)) {
    return std::nullopt;
  }
  std::array<std::uint8_t, platform::kZipSignature.size()> head{};
  // Read may return fewer bytes than asked for, and only that count enters the comparison.
  const std::size_t count = file.Read(head.data(), head.size());
  return platform::StartsWith(std::span<const std::uint8_t>(head.data(), count),
                              platform::kZipSignature);
}

}  // namespace wexolt
