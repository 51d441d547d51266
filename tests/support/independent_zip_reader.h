#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt::test_support {

// One entry as an independent zip reader saw it: its central record, what its local header
// holds, and its data.
struct IndependentZipEntry {
  std::string name;  // the raw name bytes
  std::uint32_t method = 0;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::uint32_t versionMadeBy = 0;
  std::uint32_t versionNeeded = 0;
  std::uint32_t flags = 0;
  std::uint32_t externalAttributes = 0;
  std::uint16_t dosDate = 0;
  std::uint16_t dosTime = 0;
  std::string centralExtra;
  std::string localExtra;
  std::uint32_t localCrc = 0;
  std::uint32_t localCompressedSize = 0;
  std::uint32_t localSize = 0;
  std::string bytes;
};

// What an independent reader made of a zip package.
struct IndependentZipReading {
  bool opened = false;      // every entry read back with its local header, size and CRC-32
  std::string diagnostics;  // what the reader said when it refused the package
  std::uint64_t commentLength = 0;
  std::vector<IndependentZipEntry> entries;  // in central-directory order

  // The entry of that name; null when there is none.
  const IndependentZipEntry* Find(std::string_view name) const;
  // The entry names in central-directory order.
  std::vector<std::string> Names() const;
};

// Reads a zip package with Python's zipfile (tests/tools/zip_dump.py), which checks every entry,
// through a folder of its own that is removed afterwards.
IndependentZipReading ReadZipWithIndependentReader(const std::string& path);

}  // namespace wexolt::test_support
