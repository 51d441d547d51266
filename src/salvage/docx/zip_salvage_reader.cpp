#include "salvage/docx/zip_salvage_reader.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/file.h"
#include "platform/little_endian.h"
#include "platform/text_encoding.h"
#include "salvage/docx/zip_record_layout.h"

namespace wexolt {

namespace layout = zip_layout;

namespace {

constexpr std::size_t kWindowSize = 64 * 1024;
// Raw deflate data: no zlib header, the largest window.
constexpr int kRawDeflateWindowBits = -MAX_WBITS;

// Reads the entry's data in windows, at most `count` bytes from `offset`, fewer when the package
// ends first.
class DataWindows {
 public:
  DataWindows(platform::File& package, std::uint64_t offset, std::uint64_t count)
      : package_(package), offset_(offset), left_(count), window_(kWindowSize) {}

  // The next window; empty once the data or the package has ended.
  std::span<const std::uint8_t> Next() {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kWindowSize));
    const std::size_t got = wanted == 0 ? 0 : package_.ReadAt(offset_, window_.data(), wanted);
    offset_ += got;
    // A short read means the package ended: nothing more is read after it.
    left_ = got < wanted ? 0 : left_ - got;
    return {window_.data(), got};
  }

 private:
  platform::File& package_;
  std::uint64_t offset_;
  std::uint64_t left_;
  std::vector<std::uint8_t> window_;
};

bool CopyStored(DataWindows& data, std::uint64_t limit, platform::File& target) {
  std::uint64_t produced = 0;
  while (produced < limit) {
    const std::span<const std::uint8_t> window = data.Next();
    if (window.empty()) {
      break;
    }
    const std::size_t used =
        static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), limit - produced));
    if (!target.Write(window.data(), used)) {
      return false;
    }
    produced += used;
  }
  return true;
}

// Inflates raw deflate data into the target, at most `limit` bytes. Damaged data, or data that
// ends before its stream does, ends the output after the last byte inflated before it; that is a
// success. Only a failed write is a failure.
bool InflateRaw(DataWindows& data, std::uint64_t limit, platform::File& target) {
  z_stream stream{};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) {
    return true;
  }
  std::vector<std::uint8_t> output(kWindowSize);
  std::uint64_t produced = 0;
  bool written = true;
  while (produced < limit) {
    if (stream.avail_in == 0) {
      const std::span<const std::uint8_t> window = data.Next();
      // zlib's interface takes no const input; it does not write through it.
      stream.next_in = const_cast<Bytef*>(window.data());
      stream.avail_in = static_cast<uInt>(window.size());
    }
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(output.size(), limit - produced));
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t made = room - stream.avail_out;
    if (made > 0 && !target.Write(output.data(), made)) {
      written = false;
      break;
    }
    produced += made;
    // Z_OK means progress was made; anything else is the stream's end, damage, or input that ran
    // out before the stream ended.
    if (result != Z_OK) {
      break;
    }
  }
  inflateEnd(&stream);
  return written;
}

}  // namespace

ZipSalvageReader::~ZipSalvageReader() { Close(); }

bool ZipSalvageReader::Open(std::string_view packagePath) {
  Close();
  packagePath_ = std::string(packagePath);
  handle_ = unzOpen64(packagePath_.c_str());
  return handle_ != nullptr;
}

void ZipSalvageReader::Close() {
  if (handle_ != nullptr) {
    unzClose(handle_);
    handle_ = nullptr;
  }
  record_.reset();
}

std::optional<ZipEntryRecord> ZipSalvageReader::ReadFirstEntryRecord() {
  record_.reset();
  if (handle_ == nullptr || unzGoToFirstFile(handle_) != UNZ_OK) {
    return std::nullopt;
  }
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  // One byte more than the name, so that the library ends it with a NUL.
  std::vector<char> name(info.size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(handle_, &info, name.data(), static_cast<uLong>(name.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  // The library does not give the local header's offset; its central record holds it.
  platform::File package;
  std::array<std::uint8_t, layout::kCentralHeaderSize> central{};
  if (!package.Open(packagePath_, platform::OpenMode::kRead) ||
      package.ReadAt(unzGetOffset64(handle_), central.data(), central.size()) != central.size() ||
      !layout::HasSignature(central.data(), layout::kCentralHeaderSignature)) {
    return std::nullopt;
  }
  ZipEntryRecord record;
  record.name = platform::Windows1252ToUtf8(name.data());
  record.method = static_cast<std::uint16_t>(info.compression_method);
  record.crc = static_cast<std::uint32_t>(info.crc);
  record.compressedSize = info.compressed_size;
  record.uncompressedSize = info.uncompressed_size;
  record.modified.date = static_cast<std::uint16_t>(info.dosDate >> 16);
  record.modified.time = static_cast<std::uint16_t>(info.dosDate & 0xFFFF);
  record.localHeaderOffset =
      platform::LoadLe32(central.data() + layout::kCentralLocalHeaderOffset);
  record_ = record;
  return record_;
}

bool ZipSalvageReader::ExtractFirstEntry(std::string_view targetPath) {
  if (!record_ || (record_->method != layout::kMethodStored &&
                   record_->method != layout::kMethodDeflated)) {
    return false;
  }
  platform::File package;
  platform::File target;
  if (!package.Open(packagePath_, platform::OpenMode::kRead) ||
      !target.Open(targetPath, platform::OpenMode::kCreateReadWrite)) {
    return false;
  }
  std::array<std::uint8_t, layout::kLocalHeaderSize> local{};
  if (package.ReadAt(record_->localHeaderOffset, local.data(), local.size()) != local.size() ||
      !layout::HasSignature(local.data(), layout::kLocalHeaderSignature)) {
    return false;
  }
  // The data follows the local header's own name and extra field, whatever the central record
  // says of them.
  const std::uint64_t dataOffset = record_->localHeaderOffset + layout::kLocalHeaderSize +
                                   platform::LoadLe16(local.data() + layout::kLocalNameLength) +
                                   platform::LoadLe16(local.data() + layout::kLocalExtraLength);
  DataWindows data(package, dataOffset, record_->compressedSize);
  const bool written = record_->method == layout::kMethodDeflated
                           ? InflateRaw(data, record_->uncompressedSize, target)
                           : CopyStored(data, record_->uncompressedSize, target);
  target.Close();
  if (written) {
    if (const std::optional<std::int64_t> moment = platform::FromDosDateTime(record_->modified)) {
      platform::SetFileModificationTime(targetPath, *moment);
    }
  }
  return written;
}

}  // namespace wexolt
