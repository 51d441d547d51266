#include "platform/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/path_text.h"
#include "platform/stream_window.h"
#include "platform/write_failures.h"

namespace wexolt::platform {

namespace {

// Copies each run of the source's data to the same offset of the target, passing over the holes,
// then gives the target the source's length, so that a hole at the end stays one too. A source
// cut short while it is read is copied as far as it went. The bytes of data copied.
std::optional<std::uint64_t> CopyData(File& source, File& target) {
  const std::uint64_t length = source.Length();
  std::vector<char> window(kStreamWindow);
  std::uint64_t copied = 0;
  std::uint64_t at = 0;
  for (std::uint64_t start = source.DataFrom(0); start < length; start = source.DataFrom(at)) {
    std::uint64_t runEnd = source.DataEnd(start);
    // A file changed under the copy may name data and a hole at one offset: read on to the end.
    if (runEnd <= start) {
      runEnd = length;
    }
    if (!source.Seek(start) || !target.Seek(start)) {
      return std::nullopt;
    }
    for (at = start; at < runEnd;) {
      const std::size_t wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), runEnd - at));
      const std::size_t count = source.Read(window.data(), wanted);
      if (source.ReadFailed() || (count > 0 && !target.Write(window.data(), count))) {
        return std::nullopt;
      }
      at += count;
      copied += count;
      if (count < wanted) {
        return target.Resize(at) ? std::optional(copied) : std::nullopt;
      }
    }
  }
  return target.Resize(length) ? std::optional(copied) : std::nullopt;
}

// Copies to a new or emptied target; a copy that cannot be finished is removed.
std::optional<std::uint64_t> CopyToTarget(File& source, std::string_view to, bool failIfExists) {
  File target;
  if (!target.Open(to, failIfExists ? OpenMode::kCreateNew : OpenMode::kCreateReadWrite)) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> copied = CopyData(source, target);
  if (!copied) {
    target.Close();
    RemoveFile(to);
  }
  return copied;
}

}  // namespace

std::optional<std::uint64_t> CopyOpenFile(File& source, std::string_view to, bool failIfExists) {
  if (!source.IsOpen()) {
    return std::nullopt;
  }
  // Refused before a byte is written, as the write that would fill the disk would be.
  if (!LeavesFreeSpaceMargin(GetFolderFromPath(to), source.HeldBytes())) {
    NoteFailedWrite(ENOSPC);
    return std::nullopt;
  }
  return CopyToTarget(source, to, failIfExists);
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
  File source;
  return source.Open(from, OpenMode::kReadAsOpened) &&
         CopyToTarget(source, to, failIfExists).has_value();
}

}  // namespace wexolt::platform
