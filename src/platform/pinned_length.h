#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace wexolt::platform {

// What a file held when it was pinned, or when it was opened as kReadAsOpened.
struct PinnedSize {
  std::uint64_t length = 0;
  std::uint64_t heldBytes = 0;
};

// While the object lives, every open of the file as kReadAsOpened takes the length and the held
// bytes it had when the object was made: readers that open an input one after another all read
// the same file, however much another program adds to it meanwhile. A file pinned already keeps
// its first pin. Nothing is pinned when the path cannot be opened.
class PinnedLength {
 public:
  explicit PinnedLength(std::string_view path);
  ~PinnedLength();
  PinnedLength(const PinnedLength&) = delete;
  PinnedLength& operator=(const PinnedLength&) = delete;

 private:
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool pinned_ = false;
};

// The size pinned for the file of that device and inode, if it is pinned.
std::optional<PinnedSize> PinnedSizeOf(dev_t device, ino_t inode);

}  // namespace wexolt::platform
