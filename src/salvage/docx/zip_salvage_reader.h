#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_times.h"

namespace wexolt {

// The central record of a package's first entry, as far as a salvage needs it.
struct ZipEntryRecord {
  std::string name;  // the name bytes, up to a NUL, as Windows-1252 text
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  platform::DosDateTime modified;
  std::uint64_t localHeaderOffset = 0;
};

// Reads the first entry of a zip package for a salvage. The package is opened and its first
// entry's record read through minizip; the entry is then extracted here on top of zlib, because a
// salvage needs what a strict reader refuses: the central record's compressed size is what is
// read, whatever the local header says, and damaged deflate data gives every byte inflated before
// the damage, as a success. Never throws.
class ZipSalvageReader {
 public:
  ZipSalvageReader() = default;
  ~ZipSalvageReader();
  ZipSalvageReader(const ZipSalvageReader&) = delete;
  ZipSalvageReader& operator=(const ZipSalvageReader&) = delete;

  // Opens a package by its path, closing one still open; false when it cannot be opened.
  bool Open(std::string_view packagePath);
  // Reads the record of entry 0; empty when there is none or it cannot be read.
  std::optional<ZipEntryRecord> ReadFirstEntryRecord();
  // Extracts the entry whose record was read last to the target file, which is created, replacing
  // any file of that name, before the data is read. At most the recorded uncompressed size is
  // produced from exactly the recorded compressed size: stored data is copied, deflated data
  // inflated as far as it goes; a CRC-32 that does not match is not an error. A target written
  // without error gets the entry's modification time. False when no record was read, the method
  // is neither stored nor deflated, the target cannot be created, its local header cannot be read,
  // or a write fails; what was written before a failed write stays.
  bool ExtractFirstEntry(std::string_view targetPath);
  void Close();

 private:
  void* handle_ = nullptr;
  std::string packagePath_;
  std::optional<ZipEntryRecord> record_;
};

}  // namespace wexolt
