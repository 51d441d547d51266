/*
 * Positioned reads and writes on raw descriptors, plus the helpers that own, measure and create
 * files for the compound storage. ReadAt and WriteAt loop until every byte is moved, retrying
 * interrupted calls; reads past the end of file come back as zeros, and failed writes are passed
 * to NoteFailedWrite.
 */
#include "platform/compound_storage/compound_storage_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/path_text.h"
#include "platform/write_failures.h"

namespace wexolt::platform::storage_internal {

namespace {

// Keeps offset + count within the signed 64-bit range, so the later off_t casts never wrap; offset
// INT64_MAX - 10 with count 11 is refused.
bool FitsOffset(std::uint64_t offset, std::size_t count) {
  return offset <= static_cast<std::uint64_t>(INT64_MAX) - count;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held before is closed first, then the other's is taken and the other left at
    // -1, owning nothing.
    Reset();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

void Descriptor::Reset() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

bool ReadAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t count) {
  if (!FitsOffset(offset, count)) {
    return false;
  }
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(descriptor, bytes + done, count - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    // At end of file the rest of the buffer is zeroed and the read still succeeds.
    if (got == 0) {
      std::memset(bytes + done, 0, count - done);
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAt(int descriptor, std::uint64_t offset, const void* data, std::size_t count) {
  if (!FitsOffset(offset, count)) {
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = ::pwrite(descriptor, bytes + done, count - done,
                                     static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // A write of zero bytes would loop forever, so it fails and is noted as a full disk.
    if (written <= 0) {
      NoteFailedWrite(written < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool FileLength(int descriptor, std::uint64_t* length) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || status.st_size < 0) {
    return false;
  }
  *length = static_cast<std::uint64_t>(status.st_size);
  return true;
}

Descriptor CreateSpillFile(const std::string& folder) {
  // The file has no name in the folder, so nothing is left behind once it is closed.
  Descriptor spill(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (spill.IsOpen()) {
    return spill;
  }
  // Some file systems have no nameless files: make a named one and take its name away at once.
  std::string pattern = folder + "/.wexolt-spill-XXXXXX";
  spill = Descriptor(::mkostemp(pattern.data(), O_CLOEXEC));
  if (spill.IsOpen()) {
    ::unlink(pattern.c_str());
  }
  return spill;
}

std::string FolderOfPath(const std::string& path) {
  const std::string folder = GetFolderFromPath(path);
  if (!folder.empty()) {
    return folder;
  }
  // With no folder part, a path starting with the separator falls back to the root; any other
  // falls back to the current folder.
  return path.starts_with(kPathSeparator) ? std::string(1, kPathSeparator) : std::string(".");
}

}  // namespace wexolt::platform::storage_internal
