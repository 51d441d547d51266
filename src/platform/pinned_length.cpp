/*
 * Keeps one table for the whole process that maps device and inode to the size a file had when it
 * was pinned. The constructor adds an entry only if none exists, the destructor removes only the
 * entry its own object added, and PinnedSizeOf reads the table. One mutex guards every access.
 */
#include "platform/pinned_length.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/held_bytes.h"

namespace wexolt::platform {

namespace {

using FileKey = std::pair<dev_t, ino_t>;

std::mutex pinsLock;
std::map<FileKey, PinnedSize> pins;

}  // namespace

PinnedLength::PinnedLength(std::string_view path) {
  struct stat status {};
  // Only a regular file with a non-negative size is pinned; otherwise pinned_ stays false and the
  // destructor does nothing.
  if (::stat(std::string(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size < 0) {
    return;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  const PinnedSize size{static_cast<std::uint64_t>(status.st_size), HeldBytesOf(status)};
  const std::lock_guard<std::mutex> hold(pinsLock);
  // try_emplace leaves an earlier pin in place, and then false marks that this object must not
  // erase it.
  pinned_ = pins.try_emplace({device_, inode_}, size).second;
}

PinnedLength::~PinnedLength() {
  if (pinned_) {
    const std::lock_guard<std::mutex> hold(pinsLock);
    pins.erase({device_, inode_});
  }
}

std::optional<PinnedSize> PinnedSizeOf(dev_t device, ino_t inode) {
  const std::lock_guard<std::mutex> hold(pinsLock);
  const auto found = pins.find({device, inode});
  return found == pins.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace wexolt::platform
