#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wexolt::test_support {

// Raw deflate data of the bytes: no zlib header, no trailer.
std::string RawDeflate(std::string_view bytes, int level = 6);

// Raw deflate data of two parts with a full flush between them, so that the second part's data
// starts on a byte boundary, in a block of its own, at `secondPartOffset`.
struct FlushedDeflate {
  std::string data;
  std::size_t secondPartOffset = 0;
};
FlushedDeflate RawDeflateInTwoParts(std::string_view first, std::string_view second);

// Raw deflate data that inflates to `size` zero bytes, made without deflating them all: about
// one byte for every thousand, the ratio of a deflate bomb.
std::string RawDeflateOfZeros(std::uint64_t size);

// What zlib, given the whole data and room at once, inflates from raw deflate data before the
// stream ends, breaks or runs out, at most `limit` bytes.
std::string RawInflate(std::string_view data,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());

std::uint32_t Crc32(std::string_view bytes);

// The same text-like bytes for the same seed: words of random letters, lines and digits, which
// deflate to about half their size.
std::string TextLikeBytes(std::size_t size, unsigned seed);

// Little-endian fields written over bytes already in place.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value);

// 2021-06-15 10:30:20 in the DOS fields of zip headers.
inline constexpr std::uint16_t kFixtureDosDate = (41 << 9) | (6 << 5) | 15;
inline constexpr std::uint16_t kFixtureDosTime = (10 << 11) | (30 << 5) | 10;

struct ZipEntryOptions {
  // Flag bit 3: CRC-32 and sizes are zero in the local header, and a data descriptor with its
  // signature follows the data.
  bool streamed = false;
  std::uint16_t versionNeeded = 20;
  std::uint16_t dosDate = kFixtureDosDate;
  std::uint16_t dosTime = kFixtureDosTime;
  std::string extra;  // the local header's extra field
};

// Where an entry's records lie in the package, and what they say.
struct ZipEntryPlacement {
  std::size_t headerOffset = 0;
  std::size_t nameOffset = 0;
  std::size_t dataOffset = 0;
  std::size_t dataLength = 0;
  std::size_t descriptorOffset = 0;  // 0 when the entry has no descriptor
  std::size_t end = 0;               // just behind the entry's last record
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // uncompressed
};

// Builds a zip package byte by byte: local headers, data and descriptors in the order added, and
// on request a central directory and end record. The bytes stay open to surgery between adds.
class ZipFixture {
 public:
  // The name is taken as raw bytes, NULs and any code page included.
  ZipEntryPlacement AddStored(std::string_view name, std::string_view content,
                              const ZipEntryOptions& options = {});
  // Deflated at level 6 with zlib.
  ZipEntryPlacement AddDeflated(std::string_view name, std::string_view content,
                                const ZipEntryOptions& options = {});
  // An entry whose data is given as it is to be stored: the method, the data, and the content it
  // stands for (its CRC-32 and size go into the records).
  ZipEntryPlacement AddEntry(std::string_view name, std::uint16_t method, std::string_view data,
                             std::string_view content, const ZipEntryOptions& options = {});
  // Bytes that belong to no entry: damage, padding, or a cut-off record.
  void AddRaw(std::string_view bytes) { bytes_ += bytes; }

  std::string& Bytes() { return bytes_; }
  const std::vector<ZipEntryPlacement>& Entries() const { return entries_; }

  // The package: the bytes so far, then, when asked, a central record per entry (version made by
  // 20, no extra field, no attributes) and the end record.
  std::string Finish(bool withCentralDirectory) const;

 private:
  struct Central {
    std::string name;
    ZipEntryPlacement placement;
    ZipEntryOptions options;
    std::uint16_t flags = 0;
  };
  std::string bytes_;
  std::vector<ZipEntryPlacement> entries_;
  std::vector<Central> centrals_;
};

// Writes a package through minizip's own writer: every file deflated at level 8, in order.
// False when the writer reports a failure.
bool WriteWithMinizip(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace wexolt::test_support
