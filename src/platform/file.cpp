#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/held_bytes.h"
#include "platform/pinned_length.h"
#include "platform/stream_window.h"
#include "platform/write_failures.h"

namespace wexolt::platform {

namespace {

// What SeekTo gives when the system cannot tell.
constexpr std::uint64_t kSeekUnknown = UINT64_MAX;

// The status of an open file as the system has it now; false when not open or not known.
bool StatusNow(int descriptor, struct stat* status) {
  return descriptor >= 0 && ::fstat(descriptor, status) == 0 && status->st_size >= 0;
}

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadAsOpened:
      return O_RDONLY;
    case OpenMode::kReadWrite:
      return O_RDWR;
    case OpenMode::kCreateReadWrite:
      return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::kCreateNew:
      return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      type_(other.type_),
      readFailed_(std::exchange(other.readFailed_, false)),
      asOpened_(std::exchange(other.asOpened_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    type_ = other.type_;
    readFailed_ = std::exchange(other.readFailed_, false);
    asOpened_ = std::exchange(other.asOpened_, std::nullopt);
  }
  return *this;
}

bool File::Open(std::string_view path, OpenMode mode, FileType type) {
  return OpenAt(AT_FDCWD, std::string(path).c_str(), mode, type);
}

bool File::OpenIn(const Folder& folder, std::string_view name, OpenMode mode, FileType type) {
  return OpenAt(folder.Descriptor(), std::string(name).c_str(), mode, type);
}

bool File::OpenAt(int folderDescriptor, const char* path, OpenMode mode, FileType type) {
  Close();
  // A file made here is a new regular file: nothing else can stand behind it.
  if (mode == OpenMode::kCreateNew) {
    descriptor_ = ::openat(folderDescriptor, path, OpenFlags(mode) | O_CLOEXEC, 0666);
    type_ = type;
    return descriptor_ >= 0;
  }
  // Non-blocking so that opening a pipe cannot wait for a writer; cleared once the file is known
  // to be a regular one.
  const int descriptor =
      ::openat(folderDescriptor, path, OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    return false;
  }
  struct stat status {};
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  type_ = type;
  if (mode == OpenMode::kReadAsOpened) {
    PinnedSize size{static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)),
                    HeldBytesOf(status)};
    if (const auto pinned = PinnedSizeOf(status.st_dev, status.st_ino)) {
      size.length = std::min(size.length, pinned->length);
      size.heldBytes = std::min(size.heldBytes, pinned->heldBytes);
    }
    asOpened_ = size;
  }
  return true;
}

void File::Close() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  readFailed_ = false;
  asOpened_.reset();
}

std::size_t File::ReadSome(char* buffer, std::size_t count) {
  if (asOpened_) {
    // What lies past the length at opening was added since: a growing file reads as it was.
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0) {
      readFailed_ = true;
      return 0;
    }
    const auto at = static_cast<std::uint64_t>(position);
    count = at >= asOpened_->length
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(count, asOpened_->length - at));
    if (count == 0) {
      return 0;
    }
  }
  while (true) {
    const ssize_t got = ::read(descriptor_, buffer, count);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      readFailed_ = true;
      return 0;
    }
  }
}

std::size_t File::Read(void* buffer, std::size_t count) {
  if (descriptor_ < 0 || count == 0) {
    return 0;
  }
  char* bytes = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    const std::size_t more = ReadSome(bytes + got, count - got);
    if (more == 0) {
      break;
    }
    got += more;
  }
  return type_ == FileType::kText ? JoinLineEnds(bytes, got) : got;
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  const std::size_t got = Seek(offset) ? Read(buffer, count) : 0;
  std::fill(static_cast<char*>(buffer) + got, static_cast<char*>(buffer) + count, '\0');
  return got;
}

std::size_t File::JoinLineEnds(char* buffer, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (buffer[i] == '\r' && i + 1 < count && buffer[i + 1] == '\n') {
      continue;
    }
    buffer[kept++] = buffer[i];
  }
  // A carriage return at the window's edge: look at the byte after it.
  if (kept > 0 && buffer[kept - 1] == '\r') {
    char next = 0;
    if (ReadSome(&next, 1) == 1) {
      if (next == '\n') {
        buffer[kept - 1] = '\n';
      } else {
        ::lseek(descriptor_, -1, SEEK_CUR);
      }
    }
  }
  return kept;
}

bool File::WriteAll(const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, data, count);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      // A write that takes nothing without an error has met the end of the room.
      NoteFailedWrite(written < 0 ? errno : ENOSPC);
      return false;
    }
    data += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool File::WriteText(const char* data, std::size_t count) {
  // Text written in text mode is translated through one stream window.
  std::array<char, kStreamWindow> window;
  std::size_t used = 0;
  const char* const end = data + count;
  while (data < end) {
    if (used + 2 > window.size()) {
      if (!WriteAll(window.data(), used)) {
        return false;
      }
      used = 0;
    }
    // The text up to the next line feed, as much of it as the window has room for besides the
    // carriage return; the search goes no further, so a long text without line feeds is not
    // searched again for every window.
    const std::size_t room =
        std::min(static_cast<std::size_t>(end - data), window.size() - used - 1);
    const auto* lineFeed = static_cast<const char*>(std::memchr(data, '\n', room));
    const std::size_t plain =
        lineFeed == nullptr ? room : static_cast<std::size_t>(lineFeed - data);
    std::memcpy(window.data() + used, data, plain);
    used += plain;
    data += plain;
    if (lineFeed != nullptr) {
      window[used++] = '\r';
      window[used++] = '\n';
      ++data;
    }
  }
  return WriteAll(window.data(), used);
}

bool File::Write(const void* data, std::size_t count) {
  if (descriptor_ < 0) {
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  return type_ == FileType::kText ? WriteText(bytes, count) : WriteAll(bytes, count);
}

bool File::Seek(std::uint64_t offset) {
  if (descriptor_ < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  return ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::uint64_t File::Position() const {
  if (descriptor_ < 0) {
    return 0;
  }
  const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
  return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

std::uint64_t File::Length() const {
  if (asOpened_) {
    return asOpened_->length;
  }
  struct stat status {};
  return StatusNow(descriptor_, &status) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

std::uint64_t File::HeldBytes() const {
  if (asOpened_) {
    return asOpened_->heldBytes;
  }
  struct stat status {};
  return StatusNow(descriptor_, &status) ? HeldBytesOf(status) : 0;
}

std::uint64_t File::SeekTo(std::uint64_t offset, int whence) const {
  const off_t position = descriptor_ >= 0 ? ::lseek(descriptor_, 0, SEEK_CUR) : -1;
  if (position < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    return kSeekUnknown;
  }
  const off_t found = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
  // No data after the offset, or an offset past the end.
  const bool noneFollows = found < 0 && errno == ENXIO;
  ::lseek(descriptor_, position, SEEK_SET);
  if (found >= 0) {
    return static_cast<std::uint64_t>(found);
  }
  return noneFollows ? Length() : kSeekUnknown;
}

std::uint64_t File::DataFrom(std::uint64_t offset) const {
  const std::uint64_t found = SeekTo(offset, SEEK_DATA);
  return found == kSeekUnknown ? offset : std::max(offset, std::min(found, Length()));
}

std::uint64_t File::DataEnd(std::uint64_t offset) const {
  const std::uint64_t found = SeekTo(offset, SEEK_HOLE);
  return std::max(offset, std::min(found, Length()));
}

bool File::Resize(std::uint64_t length) {
  if (descriptor_ < 0 || length > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  while (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) {
      NoteFailedWrite(errno);
      return false;
    }
  }
  return true;
}

std::uint64_t FileSizeAt(std::string_view path) {
  File file;
  return file.Open(path, OpenMode::kRead) ? file.Length() : 0;
}

bool IsReadableFile(std::string_view path) {
  File file;
  if (!file.Open(path, OpenMode::kRead)) {
    return false;
  }
  char first = 0;
  file.Read(&first, 1);
  return !file.ReadFailed();
}

}  // namespace wexolt::platform
