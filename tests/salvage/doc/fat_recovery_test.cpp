/*
 * Tests how a compound file's FAT is recovered when the header cannot be relied on. IsFatShaped is
 * first checked on single sectors. MakeFile then builds a 300-sector file with a known FAT and one
 * stream chain, sometimes damaged on purpose, and RecoverFat's found sectors and believed entries
 * are compared with what was built. Each file is also handed to a CDocRepair engine: its LoadFat
 * must reserve the found sectors and, when the FAT is believed, reproduce it and extract the
 * stream byte for byte. A last test puts misleading DIFAT entries in the header and expects the
 * same FAT to be recovered.
 */
#include "salvage/doc/fat_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/little_endian.h"
#include "salvage/doc/doc_repair.h"
#include "support/compound_file_builder.h"
#include "support/private_temp_scope.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

namespace cf = compound_file;
using test_support::CompoundFileBuilder;

constexpr std::int32_t kFree = cf::kFreeSector;
constexpr std::int32_t kEnd = cf::kEndOfChain;
constexpr std::int32_t kFatMark = cf::kFatSectorMark;

// A file of 300 sectors has valid sector numbers 0 to 299, so 299 passes and 300 fails. The
// special marks (free, end of chain, FAT and DIFAT) also pass, while other negative values do not.
TEST(IsFatShaped, TakesSectorNumbersOfTheFileAndFatMarksOnly) {
  constexpr std::uint64_t kSectors = 300;
  using Sector = std::array<std::uint8_t, cf::kSectorSize>;
  // Builds a sector whose first entries are taken from head and whose remaining entries all hold
  // rest.
  const auto sector = [](std::initializer_list<std::int32_t> head, std::int32_t rest) {
    Sector bytes{};
    for (std::size_t i = 0; i < cf::kEntriesPerSector; ++i) {
      const std::int32_t value = i < head.size() ? head.begin()[i] : rest;
      // Each entry is a 32-bit little-endian value at byte 4 * i; negative marks are stored as
      // their unsigned bit pattern.
      platform::StoreLe32(bytes.data() + 4 * i, static_cast<std::uint32_t>(value));
    }
    return bytes;
  };
  const struct {
    const char* name;
    Sector bytes;
    bool shaped;
  } cases[] = {
      {"links, marks and free entries", sector({kFatMark, 2, 3, kEnd, cf::kDifatSectorMark}, kFree),
       true},
      {"the last sector of the file", sector({299, kEnd}, kFree), true},
      {"a sector past the file", sector({300, kEnd}, kFree), false},
      {"a value below the marks", sector({-5}, kFree), false},
      {"a value far out", sector({0x41424344}, kFree), false},
      {"all zero: a wiped sector", sector({}, 0), false},
      {"all free: filler more likely than a FAT sector", sector({}, kFree), false},
      {"all end of chain", sector({}, kEnd), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFatShaped(c.bytes, kSectors), c.shaped) << c.name;
  }
}

// A file of 300 sectors without its header: three FAT sectors where the layout puts them, one
// stream ("WordDocument") over every sector from 4 on that is not a FAT or directory sector, and
// the directory in sector 298. Decoys are stream sectors filled with a small sector number, so
// that they look like FAT sectors.
struct Layout {
  const char* name;
  std::vector<std::int32_t> fatSectors;
  std::vector<std::int32_t> decoys;
  // Damage done after the file is made.
  enum class Flaw { kNone, kFatSectorUnmarked, kStreamSectorMarked, kSizeTooLong, kFatZeroed };
  Flaw flaw;
  // Whether the FAT sectors are found (they mark exactly themselves), and whether their FAT is
  // believed whole.
  bool found;
  bool believed;
};

constexpr std::int32_t kSectors = 300;
constexpr std::int32_t kDirectory = 298;
constexpr std::int32_t kStreamStart = 4;

struct Made {
  CompoundFileBuilder file{CompoundFileBuilder::OffsetOf(kSectors)};
  // One FAT entry for each sector that the three FAT sectors can describe; entries that nothing
  // sets stay free, such as sectors 0 to 3 when they hold no FAT sector.
  std::vector<std::int32_t> fat = std::vector<std::int32_t>(3 * cf::kEntriesPerSector, kFree);
  std::string stream;
};

Made MakeFile(const Layout& layout) {
  Made made;
  CompoundFileBuilder& file = made.file;
  file.ZeroHeader();
  std::vector<std::int32_t> chain;
  // The stream's chain takes sectors in ascending order from kStreamStart, skipping the directory
  // sector and the FAT sectors, so it is one long run broken only around them.
  for (std::int32_t sector = kStreamStart; sector < kSectors; ++sector) {
    if (sector != kDirectory && std::find(layout.fatSectors.begin(), layout.fatSectors.end(),
                                          sector) == layout.fatSectors.end()) {
      chain.push_back(sector);
    }
  }
  for (const std::int32_t decoy : layout.decoys) {
    // Decoys are chain sectors, and their filler is written before the stream bytes are read back,
    // so it becomes part of the expected stream content.
    file.FillSectorInt32(decoy, 7);
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Each chain sector links to the next one, and the last ends the chain.
    made.fat[static_cast<std::size_t>(chain[i])] = i + 1 < chain.size() ? chain[i + 1] : kEnd;
  }
  for (const std::int32_t sector : layout.fatSectors) {
    made.fat[static_cast<std::size_t>(sector)] = kFatMark;
  }
  made.fat[kDirectory] = kEnd;
  // The size stops 100 bytes short of the chain's last sector. The stream therefore ends partway
  // into that sector, and the readback must trim the padding.
  const std::uint32_t size = static_cast<std::uint32_t>(chain.size()) * cf::kSectorSize - 100;
  const std::size_t block = CompoundFileBuilder::OffsetOf(kDirectory);
  // The root entry starts at end of chain, so the file has no mini stream to account for.
  file.SetDirectoryEntry(block, "Root Entry", cf::kRootEntryType, kEnd);
  file.SetDirectoryEntry(block + 128, "WordDocument", cf::kStreamEntryType, kStreamStart);
  // kSizeTooLong claims one sector more than the chain holds, so a FAT that is otherwise whole
  // cannot account for the stream.
  file.SetDirectoryEntrySize(block + 128, layout.flaw == Layout::Flaw::kSizeTooLong
                                              ? size + cf::kSectorSize
                                              : size);
  if (layout.flaw == Layout::Flaw::kFatSectorUnmarked) {
    // Unmarking the second FAT sector also changes made.fat, and this damaged table is the one
    // written to the file below.
    made.fat[static_cast<std::size_t>(layout.fatSectors[1])] = kFree;
  }
  if (layout.flaw == Layout::Flaw::kStreamSectorMarked) {
    made.fat[10] = kFatMark;
  }
  for (std::size_t i = 0; i < made.fat.size(); ++i) {
    // Entry i is written to FAT sector i / kEntriesPerSector at slot i % kEntriesPerSector, so the
    // FAT sectors hold the table in their listed order.
    file.SetSectorInt32(layout.fatSectors[i / cf::kEntriesPerSector],
                        static_cast<std::uint32_t>(i % cf::kEntriesPerSector), made.fat[i]);
  }
  if (layout.flaw == Layout::Flaw::kFatZeroed) {
    for (const std::int32_t sector : layout.fatSectors) {
      // The zeroing comes after the FAT is written, so made.fat still holds the intact table that
      // is no longer on disk.
      file.FillSectorInt32(sector, 0);
    }
  }
  for (const std::int32_t sector : chain) {
    // Expected stream bytes are read back from the built file sector by sector, decoy filler
    // included, and are then cut to the declared size.
    made.stream += file.PaddedSector(sector);
  }
  made.stream.resize(size);
  return made;
}

TEST(RecoverFat, FindsTheFatSectorsInOrderAndBelievesOnlyAFatThatFitsTheFile) {
  using Flaw = Layout::Flaw;
  const Layout layouts[] = {
      {"each FAT sector at the start of the sectors it describes", {0, 128, 256}, {}, Flaw::kNone,
       true, true},
      {"FAT sectors side by side, marked by the first", {1, 2, 3}, {}, Flaw::kNone, true, true},
      {"stream sectors shaped like FAT sectors among them", {0, 128, 256}, {50, 200, 297},
       Flaw::kNone, true, true},
      {"a FAT sector that is not marked as one", {0, 128, 256}, {}, Flaw::kFatSectorUnmarked,
       false, false},
      {"a stream sector marked as a FAT sector", {0, 128, 256}, {}, Flaw::kStreamSectorMarked,
       false, false},
      {"a stream longer than its chain", {0, 128, 256}, {}, Flaw::kSizeTooLong, true, false},
      {"every FAT sector zeroed", {0, 128, 256}, {}, Flaw::kFatZeroed, false, false},
  };
  test_support::PrivateTempScope temp;
  test_support::ScratchFolder inputs;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const Made made = MakeFile(layout);
    const std::string path = inputs / "input.doc";
    test_support::WriteFileBytes(path, made.file.Bytes());

    platform::File input;
    ASSERT_TRUE(input.Open(path, platform::OpenMode::kRead));
    const RecoveredFat fat = RecoverFat(input, made.file.Length());
    // Sectors are expected only when found and entries only when believed: kSizeTooLong finds the
    // sectors but does not believe the FAT, and an empty vector stands for the other outcome.
    EXPECT_EQ(fat.sectors, layout.found ? layout.fatSectors : std::vector<std::int32_t>{});
    EXPECT_EQ(fat.entries, layout.believed ? made.fat : std::vector<std::int32_t>{});

    // The engine, its header zeroed, keeps the sectors found out of every guessed run, and walks
    // the stream's chain through a FAT it believes.
    CDocRepair engine;
    // The engine's source file and length are set directly rather than through a header. LoadFat
    // must still report success even when the FAT is not believed.
    ASSERT_TRUE(engine.sourceFile.Open(path, platform::OpenMode::kRead));
    engine.fileLength = made.file.Length();
    ASSERT_TRUE(engine.LoadFat());
    for (const std::int32_t sector : fat.sectors) {
      // Sectors found by RecoverFat stay reserved in every layout, including those whose FAT is
      // rejected, so guessed runs never take them.
      EXPECT_TRUE(engine.reservedSectors.Contains(sector)) << sector;
    }
    if (layout.believed) {
      EXPECT_EQ(engine.fatEntries, made.fat);
      // ExtractChain returns the path of a file, and that file's bytes must match the stream
      // exactly, which shows the padding past the size is dropped.
      EXPECT_EQ(
          test_support::ReadFileBytes(engine.ExtractChain(kStreamStart, made.stream.size())),
          made.stream);
    }
  }
}

// The header is there, but its DIFAT no longer leads to the FAT: the engine finds it all the same.
TEST(RecoverFat, TakesOverFromADifatThatLeadsNowhere) {
  const Layout layout = {"office layout", {0, 128, 256}, {}, Layout::Flaw::kNone, true, true};
  const struct {
    const char* name;
    std::vector<std::int32_t> listed;
  } difats[] = {
      {"FAT sectors past the end of the file", {5000, 5001, 5002}},
      {"stream sectors", {10, 11, 12}},
      {"only the first FAT sector", {0}},
  };
  test_support::PrivateTempScope temp;
  test_support::ScratchFolder inputs;
  for (const auto& difat : difats) {
    SCOPED_TRACE(difat.name);
    Made made = MakeFile(layout);
    for (std::uint32_t i = 0; i < difat.listed.size(); ++i) {
      // Writes the listed sector numbers into the header's DIFAT slots from slot 0 on; slots left
      // unwritten keep whatever the builder put there.
      made.file.SetHeaderDifat(i, difat.listed[i]);
    }
    const std::string path = inputs / "input.doc";
    test_support::WriteFileBytes(path, made.file.Bytes());

    CDocRepair engine;
    ASSERT_TRUE(engine.sourceFile.Open(path, platform::OpenMode::kRead));
    engine.fileLength = made.file.Length();
    ASSERT_TRUE(engine.LoadFat());
    EXPECT_EQ(engine.fatEntries, made.fat);
    // Only the FAT's own sectors are kept out of guessed runs, not what the header listed.
    for (std::int32_t sector = 0; sector < kSectors; ++sector) {
      const bool fatSector = sector == 0 || sector == 128 || sector == 256;
      // Sectors the header lists but that hold no FAT, such as 10 to 12 or 5000 and beyond, must
      // not be reserved.
      EXPECT_EQ(engine.reservedSectors.Contains(sector), fatSector) << sector;
    }
  }
}

}  // namespace
}  // namespace wexolt
