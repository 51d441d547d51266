/*
 * Opens a package through minizip, reads its first entry's central record into record_, and
 * extracts that entry by reading the local header itself and handing the data to WriteEntryData.
 * The calls must come in the order Open, ReadFirstEntryRecord, ExtractFirstEntry. Open runs Close,
 * which drops the record, so an extraction only ever uses a record read from the package opened
 * last. The local header's offset is taken from the raw bytes of the central record, since the
 * library's info structure does not carry it.
 */
#include "salvage/docx/zip_salvage_reader.h"

#include <minizip/unzip.h>

#include <array>
#include <vector>

#include "platform/file.h"
#include "platform/little_endian.h"
#include "platform/text_encoding.h"
#include "salvage/docx/entry_data.h"
#include "salvage/docx/zip_record_layout.h"

namespace wexolt {

namespace layout = zip_layout;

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
  // The first call passes no buffers and only learns the name's length, so the second call can
  // size its buffer.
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
  // The library's offset for the current entry is read as a central header. A short read or a
  // missing signature there fails the whole record, even though the library already gave its info.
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
  // The DOS date holds the date in its high 16 bits and the time in its low 16 bits.
  record.modified.date = static_cast<std::uint16_t>(info.dosDate >> 16);
  record.modified.time = static_cast<std::uint16_t>(info.dosDate & 0xFFFF);
  record.localHeaderOffset =
      platform::LoadLe32(central.data() + layout::kCentralLocalHeaderOffset);
  record_ = record;
  return record_;
}

bool ZipSalvageReader::ExtractFirstEntry(std::string_view targetPath) {
  // Without a record from ReadFirstEntryRecord, or with a method other than stored or deflated,
  // nothing is opened or created.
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
  // The local header is found through the offset from the central record, and its signature is
  // checked before its lengths are trusted.
  if (package.ReadAt(record_->localHeaderOffset, local.data(), local.size()) != local.size() ||
      !layout::HasSignature(local.data(), layout::kLocalHeaderSignature)) {
    return false;
  }
  // The data follows the local header's own name and extra field, whatever the central record
  // says of them.
  const std::uint64_t dataOffset = record_->localHeaderOffset + layout::kLocalHeaderSize +
                                   platform::LoadLe16(local.data() + layout::kLocalNameLength) +
                                   platform::LoadLe16(local.data() + layout::kLocalExtraLength);
  // The local header's own sizes are ignored. The central record's compressed size sets how much
  // is read, and its uncompressed size caps what is produced.
  const bool written =
      WriteEntryData(package, dataOffset, record_->compressedSize,
                     record_->method == layout::kMethodDeflated, record_->uncompressedSize, target)
          .written;
  target.Close();
  if (written) {
    // A DOS date that FromDosDateTime cannot turn into a moment leaves the file's time as it was
    // written.
    if (const std::optional<std::int64_t> moment = platform::FromDosDateTime(record_->modified)) {
      platform::SetFileModificationTime(targetPath, *moment);
    }
  }
  return written;
}

}  // namespace wexolt
