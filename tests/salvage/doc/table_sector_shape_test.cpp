/*
 * Tests the checks that tell what a 512-byte compound-file block looks like: a FAT or DIFAT
 * sector, a directory sector, the header, and how many sectors follow the header. Sectors come
 * from small builders. Entries fills 128 little-endian 32-bit entries from a function, TextSector
 * repeats text, and DirectorySector copies four directory entries made by the test builder. Each
 * test runs a table of named sectors through one check and compares its verdict, tracing the case
 * name on failure.
 */
#include "salvage/doc/table_sector_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/little_endian.h"
#include "support/compound_file_builder.h"

namespace wexolt {
namespace {

using Sector = std::array<std::uint8_t, 512>;

// The file's size in sectors, handed to HasFatSectorShape: sector numbers 0 to 199 lie inside it,
// and 200 is the first one past its end.
constexpr std::uint64_t kFileSectors = 200;

// 128 entries of 4 bytes fill the 512-byte sector exactly; entry i is stored little-endian at byte
// 4*i.
Sector Entries(const std::function<std::uint32_t(std::uint32_t)>& entry) {
  Sector sector{};
  for (std::uint32_t i = 0; i < 128; ++i) {
    platform::StoreLe32(sector.data() + 4 * i, entry(i));
  }
  return sector;
}

// A FAT sector that marks itself and holds one chain counting up, as the office writes them.
Sector CountingFat() {
  return Entries([](std::uint32_t i) -> std::uint32_t {
    if (i == 0) return 0xFFFFFFFD;    // this FAT sector
    // Entries 1 to 99 hold 2 to 100, so one chain runs from sector 1 up through sector 100, where
    // entry 100 ends it; every value stays well below the file's 200 sectors.
    if (i < 100) return i + 1;
    if (i == 100) return 0xFFFFFFFE;  // end of chain
    return 0xFFFFFFFF;                // free
  });
}

// Repeats the text cyclically; wide text puts each character in the low byte of a 2-byte unit and
// leaves the high byte zero. The loop stops when the next unit would not fit, so 512 characters go
// in narrow and 256 wide. The text must not be empty, because of the modulo.
Sector TextSector(std::string_view text, bool wide) {
  Sector sector{};
  for (std::size_t i = 0, at = 0; at + (wide ? 2 : 1) <= sector.size(); ++i) {
    sector[at] = static_cast<std::uint8_t>(text[i % text.size()]);
    at += wide ? 2 : 1;
  }
  return sector;
}

const std::string_view kWords = "Paragraph 1. Window falcon figure archive report nectar. ";

// Four entries from the builder: a root, two streams and an empty one.
Sector DirectorySector() {
  // The builder's 1024 bytes hold the header in the first 512 and the directory sector in the
  // second, with entries at 128-byte strides from offset 512.
  test_support::CompoundFileBuilder file(1024);
  file.SetDirectoryEntry(512, "Root Entry", 5, 3);
  file.SetDirectoryEntry(640, "WordDocument", 2, 9);
  file.SetDirectoryEntry(768, "1Table", 2, 3);
  file.SetDirectoryEntry(896, "", 0, -2, 0);
  Sector sector;
  // Only the second 512 bytes are taken, so the sector holds just the four entries; 384 is where
  // the fourth, empty one starts.
  std::copy_n(file.Bytes().begin() + 512, sector.size(), sector.begin());
  // An empty entry links to no sibling or child.
  std::fill_n(sector.begin() + 384 + 68, 12, std::uint8_t{0xFF});
  return sector;
}

// The directory sector with one byte changed.
Sector DirectoryWith(std::size_t offset, std::uint8_t value) {
  // The tests address the second entry as 128 plus a field offset: 64 for the name length, 66 for
  // the entry type, 67 for the colour, as their labels give.
  Sector sector = DirectorySector();
  sector[offset] = value;
  return sector;
}

// A sector passes only when each entry is a sector inside the file or one of the marks: 199 passes
// and 200 fails. The value just below the marks, all zeros, text and a directory sector fail too.
TEST(TableSectorShape, FatAndDifatSectorsAreTheirEntriesInsideTheFileOrMarks) {
  const struct {
    const char* name;
    Sector sector;
    bool fat;
  } cases[] = {
      {"a FAT sector counting up", CountingFat(), true},
      {"a DIFAT sector", Entries([](std::uint32_t i) -> std::uint32_t {
         // Entry 0 holds sector 0, entry 1 holds 128, and entry 127 ends the chain; the rest are
         // free.
         return i < 2 ? 128 * i : i == 127 ? 0xFFFFFFFE : 0xFFFFFFFF;
       }), true},
      {"a FAT sector of a DIFAT sector's place and free ones",
       Entries([](std::uint32_t i) { return i == 5 ? 0xFFFFFFFCu : 0xFFFFFFFFu; }), true},
      {"the last sector of the file", Entries([](std::uint32_t) { return 199u; }), true},
      {"a sector past the file's end",
       Entries([](std::uint32_t i) { return i == 7 ? 200u : 1u; }), false},
      {"the value below the marks",
       Entries([](std::uint32_t i) { return i == 7 ? 0xFFFFFFFBu : 1u; }), false},
      {"all zero", Sector{}, false},
      {"one-byte text", TextSector(kWords, false), false},
      {"UTF-16 text", TextSector(kWords, true), false},
      {"a directory sector", DirectorySector(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasFatSectorShape(c.sector, kFileSectors), c.fat);
  }
}

// The verdicts pin the rules. Names may be up to 64 bytes but not 66, and their length must be
// even. Types 1 and 2 pass but 3 and 6 fail, colour 1 passes but 2 fails, and an empty entry may
// carry neither name bytes nor a name length.
TEST(TableSectorShape, DirectorySectorsAreFourEntriesOfPlausibleFields) {
  constexpr std::size_t kSecond = 128;
  Sector allEmpty{};
  // Each of the four entries gets only the 0xFF link bytes of an empty entry, so the sector
  // matches the empty entry of DirectorySector four times over and is still expected to fail.
  for (std::size_t e = 0; e < 512; e += 128) std::fill_n(allEmpty.begin() + e + 68, 12, 0xFF);
  const struct {
    const char* name;
    Sector sector;
    bool directory;
  } cases[] = {
      {"root, streams and an empty entry", DirectorySector(), true},
      {"a black entry", DirectoryWith(kSecond + 67, 1), true},
      {"a storage entry", DirectoryWith(kSecond + 66, 1), true},
      {"a name of 64 bytes", DirectoryWith(kSecond + 64, 64), true},
      {"a name of 66 bytes", DirectoryWith(kSecond + 64, 66), false},
      {"an odd name length", DirectoryWith(kSecond + 64, 25), false},
      {"entry type 3", DirectoryWith(kSecond + 66, 3), false},
      {"entry type 6", DirectoryWith(kSecond + 66, 6), false},
      {"colour 2", DirectoryWith(kSecond + 67, 2), false},
      {"an empty entry with a name", DirectoryWith(384 + 10, 'x'), false},
      {"an empty entry with a name length", DirectoryWith(384 + 64, 2), false},
      {"four empty entries", allEmpty, false},
      {"one-byte text", TextSector(kWords, false), false},
      {"UTF-16 text", TextSector(kWords, true), false},
      {"a FAT sector", CountingFat(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasDirectorySectorShape(c.sector), c.directory);
  }
}

TEST(TableSectorShape, TheHeaderStartsWithTheSignature) {
  const test_support::CompoundFileBuilder file(1024);
  Sector header;
  std::copy_n(file.Bytes().begin(), header.size(), header.begin());
  EXPECT_TRUE(HasHeaderShape(header));
  // Byte 7 lies within the signature the test name refers to; flipping its low bit is enough for
  // the check to fail.
  header[7] ^= 1;
  EXPECT_FALSE(HasHeaderShape(header));
  EXPECT_FALSE(HasHeaderShape(TextSector(kWords, false)));
}

// The count is the bytes past the 512-byte header, divided by 512 and rounded up; for example 1025
// leaves 513 bytes, which is 2 sectors. 2^40 + 512 leaves 2^40 bytes, which is exactly 2^31
// sectors.
TEST(TableSectorShape, SectorsAfterHeaderCountsAPartialLastSector) {
  const struct {
    std::uint64_t length;
    std::uint64_t sectors;
  } cases[] = {{0, 0}, {512, 0}, {513, 1}, {1024, 1}, {1025, 2}, {(1ull << 40) + 512, 1ull << 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(SectorsAfterHeader(c.length), c.sectors) << c.length;
  }
}

}  // namespace
}  // namespace wexolt
