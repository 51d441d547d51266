#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"
#include "platform/pinned_length.h"

namespace wexolt::platform {

enum class OpenMode {
  kRead,             // an existing file, for reading
  kReadAsOpened,     // an existing file, for reading as long as it was when opened, or when
                     // pinned (see PinnedLength): bytes appended later are neither counted nor read
  kReadWrite,        // an existing file, for reading and writing, kept as it is
  kCreateReadWrite,  // created, or emptied when it exists; for reading and writing
  kCreateNew,        // created, failing when anything stands at the path; for reading and writing
};

enum class FileType {
  kBinary,  // bytes go in and out unchanged
  kText,    // "\n" is written as "\r\n", and "\r\n" is read back as "\n"
};

// An open regular file, closed when the object goes. Reports failure by result, never throws.
// Only regular files open: a folder, a pipe or a device is refused, so that a hostile path can
// neither block a read for ever nor pour out endless bytes.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Closes what was open, then opens the path; false when it cannot be opened so.
  bool Open(std::string_view path, OpenMode mode, FileType type = FileType::kBinary);
  // The same for a name relative to an open folder.
  bool OpenIn(const Folder& folder, std::string_view name, OpenMode mode,
              FileType type = FileType::kBinary);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // Reads up to count bytes from the current position: the number read, 0 at the end or on
  // failure. In text mode the count is what remains after "\r\n" became "\n". A read that fails
  // gives the bytes read before the failure and marks the file, so that ReadFailed tells the
  // failure from the end of the file.
  std::size_t Read(void* buffer, std::size_t count);
  // Reads count bytes at an offset; whatever cannot be read (past the end, a failed seek or
  // read) is left zero, so a damaged source never shows a previous read's bytes. The number of
  // bytes read.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
  // Whether a read failed since the file was opened, for a cause other than its end: a device
  // error, say. Reaching the end, or a seek beyond it, is no failure.
  bool ReadFailed() const { return readFailed_; }
  // Writes every byte at the current position; false when not all of them could be written.
  bool Write(const void* data, std::size_t count);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }

  // Moves to an offset from the start; false when the file is not open or the move fails.
  bool Seek(std::uint64_t offset);
  // The current offset from the start; 0 when not open.
  std::uint64_t Position() const;
  // The file's length in bytes; 0 when not open. Opened as kReadAsOpened, the length it had then.
  std::uint64_t Length() const;
  // The bytes the file really takes on the disk: its allocated blocks, at most its length. A
  // sparse file's holes take none. Opened as kReadAsOpened, as it was then; 0 when not open.
  std::uint64_t HeldBytes() const;
  // Where the next bytes the file holds may start, at or after offset: past a hole of a sparse
  // file, which reads as zeros. The offset itself when the system cannot tell, the length when
  // only a hole follows. The current offset is kept.
  std::uint64_t DataFrom(std::uint64_t offset) const;
  // Whether count bytes from offset lie wholly inside a hole, and so read as zeros: a scan for
  // signatures or text may pass over them unread. False when the system cannot tell.
  bool WithinHole(std::uint64_t offset, std::uint64_t count) const {
    return count > 0 && DataFrom(offset) - offset >= count;
  }
  // Where the bytes the file holds from offset on end: the next hole, or the length. The length
  // when the system cannot tell. The current offset is kept.
  std::uint64_t DataEnd(std::uint64_t offset) const;
  // Makes the file that long, cutting it or adding a hole at its end; false when it cannot.
  bool Resize(std::uint64_t length);

 private:
  bool OpenAt(int folderDescriptor, const char* path, OpenMode mode, FileType type);
  bool WriteAll(const char* data, std::size_t count);
  bool WriteText(const char* data, std::size_t count);
  std::size_t ReadSome(char* buffer, std::size_t count);
  std::size_t JoinLineEnds(char* buffer, std::size_t count);

  // Where a seek for data or for a hole lands from offset, the current offset kept; the length
  // when none follows, UINT64_MAX when the system cannot tell.
  std::uint64_t SeekTo(std::uint64_t offset, int whence) const;

  int descriptor_ = -1;
  FileType type_ = FileType::kBinary;
  bool readFailed_ = false;
  // Set for a file opened as kReadAsOpened: what its length and blocks were then.
  std::optional<PinnedSize> asOpened_;
};

// The length of the regular file at the path; 0 when it cannot be opened for reading.
std::uint64_t FileSizeAt(std::string_view path);

// Whether the path names a regular file (a link followed to one) that opens for reading and
// gives its first byte without a read error. A folder, a pipe or a device is refused before any
// byte of it is read.
bool IsReadableFile(std::string_view path);

}  // namespace wexolt::platform
