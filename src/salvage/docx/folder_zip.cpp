#include "salvage/docx/folder_zip.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/file_times.h"
#include "platform/little_endian.h"
#include "platform/path_text.h"
#include "platform/stream_window.h"
#include "platform/text_encoding.h"

namespace wexolt {

namespace {

// The "version made by" every entry carries: host byte 0x0B, version 2.3.
constexpr uLong kVersionMadeBy = 0x0B17;
constexpr int kDeflateLevel = 8;
constexpr int kStoredLevel = 0;

// Data under these names is compressed already; deflating it again would only cost time.
constexpr std::array<std::string_view, 8> kStoredSuffixes = {".z",   ".zip", ".zoo", ".arc",
                                                             ".lzh", ".arj", ".gz",  ".tgz"};

// The extended timestamp extra field: modification, access and creation times, 32-bit seconds
// since 1970. The local header carries all three; the central header only the modification
// time, under the same flags.
constexpr std::uint16_t kTimestampFieldId = 0x5455;  // "UT"
constexpr std::uint8_t kAllThreeTimes = 0x07;
// The field's header, its id and the length of the rest, then the flags and the times.
constexpr std::size_t kFieldLengthOffset = 2;
constexpr std::size_t kFieldHeaderSize = 4;
constexpr std::size_t kTimeFlagsOffset = kFieldHeaderSize;
constexpr std::size_t kTimeSize = 4;
constexpr std::size_t kModifiedOffset = kTimeFlagsOffset + 1;
constexpr std::size_t kAccessedOffset = kModifiedOffset + kTimeSize;
constexpr std::size_t kCreatedOffset = kAccessedOffset + kTimeSize;
using LocalTimestampField = std::array<std::uint8_t, kCreatedOffset + kTimeSize>;
using CentralTimestampField = std::array<std::uint8_t, kModifiedOffset + kTimeSize>;

constexpr uLong kDosReadOnly = 0x01;

// The text of the name from its last "." on decides, in any letter case.
bool IsStoredName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string suffix(name.substr(dot));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kStoredSuffixes.begin(), kStoredSuffixes.end(), suffix) != kStoredSuffixes.end();
}

// Moments the field cannot hold are pinned to its first or last second.
std::uint32_t FieldTime(std::int64_t unixSeconds) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(unixSeconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

template <std::size_t kSize>
std::array<std::uint8_t, kSize> TimestampFieldStart() {
  std::array<std::uint8_t, kSize> field{};
  platform::StoreLe16(field.data(), kTimestampFieldId);
  platform::StoreLe16(field.data() + kFieldLengthOffset,
                      static_cast<std::uint16_t>(kSize - kFieldHeaderSize));
  field[kTimeFlagsOffset] = kAllThreeTimes;
  return field;
}

LocalTimestampField MakeLocalTimestampField(const platform::FileStatus& status) {
  LocalTimestampField field = TimestampFieldStart<LocalTimestampField{}.size()>();
  platform::StoreLe32(field.data() + kModifiedOffset, FieldTime(status.modified));
  platform::StoreLe32(field.data() + kAccessedOffset, FieldTime(status.accessed));
  platform::StoreLe32(field.data() + kCreatedOffset, FieldTime(status.created));
  return field;
}

CentralTimestampField MakeCentralTimestampField(const platform::FileStatus& status) {
  CentralTimestampField field = TimestampFieldStart<CentralTimestampField{}.size()>();
  platform::StoreLe32(field.data() + kModifiedOffset, FieldTime(status.modified));
  return field;
}

// DOS attribute bits in the low byte (only read-only has a counterpart here), the file type and
// permission bits in the high half.
uLong ExternalAttributes(std::uint32_t mode) {
  uLong attributes = static_cast<uLong>(mode & 0xFFFF) << 16;
  if ((mode & S_IWUSR) == 0) {
    attributes |= kDosReadOnly;
  }
  return attributes;
}

zip_fileinfo EntryInfo(const platform::FileStatus& status) {
  zip_fileinfo info{};
  const platform::DosDateTime dos = platform::ToDosDateTime(status.modified);
  info.dosDate = (static_cast<uLong>(dos.date) << 16) | dos.time;
  info.external_fa = ExternalAttributes(status.mode);
  return info;
}

// An entry that may reach 4 GiB, deflated or not, needs the 64-bit size fields; ordinary files
// keep the plain headers.
int Zip64For(std::uint64_t length) {
  return compressBound(length) >= std::numeric_limits<std::uint32_t>::max() ? 1 : 0;
}

// The path below the base folder, in the code page of zip entry names.
std::string EntryName(std::string_view path, std::string_view baseFolder) {
  if (path.starts_with(baseFolder)) {
    path.remove_prefix(baseFolder.size());
  }
  return platform::Utf8ToWindows1252(path);
}

// One raw deflate stream for every entry of a walk, reset between entries: making a new one per
// entry would allocate and clear some 300 KiB each time, which dominates a package of many small
// files. Its output is what the writer's own deflate at the same level gives.
class EntryDeflater {
 public:
  EntryDeflater() {
    ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                          Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~EntryDeflater() {
    if (ready_) {
      deflateEnd(&stream_);
    }
  }
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;

  bool Ready() const { return ready_; }
  void Reset() { deflateReset(&stream_); }

  // Deflates the bytes (all of them, or the end of the entry when finishing) into the open
  // entry; ZIP_OK or the writer's error.
  int Write(zipFile handle, const std::uint8_t* bytes, std::size_t count, bool finish) {
    stream_.next_in = const_cast<Bytef*>(bytes);
    stream_.avail_in = static_cast<uInt>(count);
    int result = Z_OK;
    do {
      stream_.next_out = output_.data();
      stream_.avail_out = static_cast<uInt>(output_.size());
      result = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
      const std::size_t made = output_.size() - stream_.avail_out;
      if (made > 0) {
        const int written = zipWriteInFileInZip(handle, output_.data(), static_cast<unsigned>(made));
        if (written != ZIP_OK) {
          return written;
        }
      }
      if (result == Z_STREAM_ERROR) {
        return ZIP_INTERNALERROR;
      }
    } while (stream_.avail_out == 0 || (finish && result != Z_STREAM_END));
    return ZIP_OK;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
  std::vector<std::uint8_t> output_ = std::vector<std::uint8_t>(platform::kStreamWindow);
};

// Adds one file through the read window; ZIP_OK, or the error that stopped it. The entry holds
// the file as long as it was when opened, so a file that grows meanwhile cannot run on for ever.
int AddFileToZip(zipFile handle, const std::string& sourcePath, const std::string& entryName,
                 std::vector<std::uint8_t>& window, EntryDeflater& deflater) {
  // Read before the data, whose reading may move the access time.
  const std::optional<platform::FileStatus> status = platform::ReadFileStatus(sourcePath);
  platform::File source;
  if (!status || !source.Open(sourcePath, platform::OpenMode::kRead)) {
    return ZIP_ERRNO;
  }
  const std::uint64_t length = source.Length();
  const zip_fileinfo info = EntryInfo(*status);
  const LocalTimestampField localField = MakeLocalTimestampField(*status);
  const CentralTimestampField centralField = MakeCentralTimestampField(*status);
  const bool stored = IsStoredName(entryName);
  // Deflated data comes from the walk's own stream and goes into the entry as it is.
  const int raw = stored ? 0 : 1;
  const int opened = zipOpenNewFileInZip4_64(
      handle, entryName.c_str(), &info, localField.data(), static_cast<uInt>(localField.size()),
      centralField.data(), static_cast<uInt>(centralField.size()), nullptr, stored ? 0 : Z_DEFLATED,
      stored ? kStoredLevel : kDeflateLevel, raw, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
      nullptr, 0, kVersionMadeBy, 0, Zip64For(length));
  if (opened != ZIP_OK) {
    return opened;
  }
  deflater.Reset();
  int result = ZIP_OK;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t remaining = length;
  while (remaining > 0 && result == ZIP_OK) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, window.size()));
    const std::size_t got = source.Read(window.data(), wanted);
    if (got == 0 || source.ReadFailed()) {
      // A failed read, or a file cut short under us: the entry would not hold the whole file.
      result = ZIP_ERRNO;
      break;
    }
    if (stored) {
      result = zipWriteInFileInZip(handle, window.data(), static_cast<unsigned>(got));
    } else {
      crc = crc32(crc, window.data(), static_cast<uInt>(got));
      result = deflater.Write(handle, window.data(), got, false);
    }
    remaining -= got;
  }
  if (stored) {
    // Closed in any case, so that the package stays readable up to this entry.
    const int closed = zipCloseFileInZip(handle);
    return result != ZIP_OK ? result : closed;
  }
  // Finished and closed in any case, so that the package stays readable up to this entry.
  const int finished = deflater.Write(handle, nullptr, 0, true);
  result = result != ZIP_OK ? result : finished;
  const int closed = zipCloseFileInZipRaw64(handle, length - remaining, crc);
  return result != ZIP_OK ? result : closed;
}

// One folder of the walk: its path with the trailing separator, its listing, the next entry.
struct WalkLevel {
  std::string folder;
  std::vector<platform::FolderEntry> entries;
  std::size_t next = 0;
};

bool EnterFolder(std::string_view folder, std::vector<WalkLevel>* levels) {
  std::string path = platform::WithTrailingSeparator(folder);
  std::optional<std::vector<platform::FolderEntry>> entries = platform::ReadFolder(path);
  if (!entries) {
    return false;
  }
  levels->push_back({std::move(path), std::move(*entries)});
  return true;
}

}  // namespace

namespace {

// Hands every plain file under the folder to visit, depth first in listing order; links and
// other special files are passed over, never followed. False when a listing failed or visit
// returned false, which stops the walk there.
bool ForEachFolderFile(std::string_view folder,
                       const std::function<bool(const std::string&)>& visit) {
  // Depth first over an explicit stack: a sub-folder's files come where the listing meets it.
  std::vector<WalkLevel> levels;
  if (!EnterFolder(folder, &levels)) {
    return false;
  }
  while (!levels.empty()) {
    WalkLevel& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const platform::FolderEntry& entry = level.entries[level.next++];
    const std::string path = level.folder + entry.name;
    switch (entry.kind) {
      case platform::EntryKind::kFolder:
        if (!EnterFolder(path, &levels)) {
          return false;
        }
        break;
      case platform::EntryKind::kFile:
        if (!visit(path)) {
          return false;
        }
        break;
      case platform::EntryKind::kLink:
      case platform::EntryKind::kOther:
        // Never followed, never read: a link may point out of the folder, a pipe may block.
        break;
    }
  }
  return true;
}

}  // namespace

int AddFolderToZip(zipFile handle, std::string_view folder, std::string_view baseFolder) {
  const std::string base = platform::WithTrailingSeparator(baseFolder);
  std::vector<std::uint8_t> window(platform::kStreamWindow);
  EntryDeflater deflater;
  if (!deflater.Ready()) {
    return 0;
  }
  const bool walked = ForEachFolderFile(folder, [&](const std::string& path) {
    if (AddFileToZip(handle, path, EntryName(path, base), window, deflater) != ZIP_OK) {
      return false;
    }
    // Files extracted read-only go into the next package with normal attributes.
    platform::ClearAttributes(path);
    return true;
  });
  return walked ? 1 : 0;
}

void MakeFolderFilesWritable(std::string_view folder) {
  ForEachFolderFile(folder, [](const std::string& path) {
    platform::ClearAttributes(path);
    return true;
  });
}

}  // namespace wexolt
