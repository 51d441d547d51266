#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/write_budget.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/reserved_sectors.h"
#include "support/compound_file_builder.h"
#include "support/file_size_limit.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

namespace layout = compound_file;
using test_support::CompoundFileBuilder;

constexpr std::size_t kSector = layout::kSectorSize;
constexpr std::int32_t kFree = layout::kFreeSector;
constexpr std::int32_t kEnd = layout::kEndOfChain;
constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kSmallest = std::numeric_limits<std::int32_t>::min();

// The 128 int32 values of a 512-byte block, as a FAT sector holds them.
std::vector<std::int32_t> SectorEntries(std::string_view sector) {
  std::vector<std::int32_t> entries;
  for (std::size_t i = 0; i + 4 <= sector.size(); i += 4) {
    entries.push_back(
        platform::LoadLe32Signed(reinterpret_cast<const std::uint8_t*>(sector.data() + i)));
  }
  return entries;
}

// Stands in a list of loaded FAT sectors for one that could not be read: its place holds 128 free
// entries.
constexpr std::int32_t kUnknown = -1;

// The FAT a reader should load from the given FAT sectors of the file, in order.
std::vector<std::int32_t> FatOf(const CompoundFileBuilder& file,
                                const std::vector<std::int32_t>& fatSectors) {
  std::vector<std::int32_t> fat;
  for (const std::int32_t sector : fatSectors) {
    if (sector == kUnknown) {
      fat.insert(fat.end(), layout::kEntriesPerSector, kFree);
      continue;
    }
    const std::vector<std::int32_t> entries = SectorEntries(file.PaddedSector(sector));
    fat.insert(fat.end(), entries.begin(), entries.end());
  }
  return fat;
}

// What a chain copy should hold: the sectors, each completed to 512 bytes, then the file from
// restFrom to its end when a rest is due and restFrom lies inside the file.
std::string ChainCopy(const CompoundFileBuilder& file, const std::vector<std::int32_t>& sectors,
                      std::optional<std::size_t> restFrom) {
  std::string copy;
  for (const std::int32_t sector : sectors) {
    copy += file.PaddedSector(sector);
  }
  if (restFrom && *restFrom < file.Length()) {
    copy += file.Bytes().substr(*restFrom);
  }
  return copy;
}

using test_support::FileSizeLimit;

// Engine objects reading fixtures set up as the repair routine sets them up, with a temporary
// folder of the test's own.
class CompoundFileReaderTest : public testing::Test {
 protected:
  // Writes the bytes as the engine's input and opens it.
  void Open(CDocRepair& engine, std::string_view bytes) {
    const std::string path = inputs_ / "input.doc";
    test_support::WriteFileBytes(path, bytes);
    ASSERT_TRUE(engine.sourceFile.Open(path, platform::OpenMode::kRead));
    engine.fileLength = bytes.size();
    engine.progressWnd = &progress_;
  }
  void Open(std::string_view bytes) { Open(repair_, bytes); }

  // The content of a chain copy, after checking that it is a file directly in the scratch folder.
  static std::string ReadCopy(const std::string& path) {
    const std::string folder = GetDocScratchFolder();
    EXPECT_FALSE(folder.empty());
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_TRUE(platform::PathExists(path)) << path;
    return test_support::ReadFileBytes(path);
  }

  // A chain walk that never ends fails its writes here instead of filling the disk.
  FileSizeLimit sizeLimit_{16 * 1024 * 1024};
  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder inputs_;
  test_support::RecordingProgressBar progress_;
  CDocRepair repair_;
};

// ---------------------------------------------------------------------------------------------
// LoadFat

TEST_F(CompoundFileReaderTest, ReadDifatEntriesListsSectorNumbersButNotTheDifatLink) {
  repair_.progressWnd = &progress_;
  std::vector<std::int32_t> difatSector(128, kFree);
  difatSector[0] = 0;
  difatSector[1] = 5;
  difatSector[2] = layout::kFatSectorMark;
  difatSector[126] = 7;
  difatSector[127] = 9;
  std::vector<std::int32_t> list = {1};
  EXPECT_EQ(repair_.ReadDifatEntries(difatSector.data(), 512, &list), 9);
  EXPECT_EQ(list, (std::vector<std::int32_t>{1, 5, 7}));

  // In the header's array the last entry is a FAT sector like the others, and the first names
  // sector 0 too; a later 0 names none.
  std::vector<std::int32_t> headerArray(109, kFree);
  headerArray[0] = 0;
  headerArray[5] = 0;
  headerArray[108] = 4;
  list.clear();
  EXPECT_EQ(repair_.ReadDifatEntries(headerArray.data(), 436, &list), 4);
  EXPECT_EQ(list, (std::vector<std::int32_t>{0, 4}));

  std::vector<int> expected;
  for (int i = 0; i < 128; ++i) {
    expected.push_back(i * 100 / 128);
  }
  for (int i = 0; i < 109; ++i) {
    expected.push_back(i * 100 / 109);
  }
  EXPECT_EQ(progress_.Positions(), expected);
}

TEST_F(CompoundFileReaderTest, LoadFatRefusesFilesShorterThanTheHeader) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{300}, kSector - 1}) {
    SCOPED_TRACE(length);
    CDocRepair engine;
    Open(engine, CompoundFileBuilder(length).Bytes());
    EXPECT_FALSE(engine.LoadFat());
    EXPECT_EQ(engine.errorText, "file too small");
    EXPECT_TRUE(engine.fatEntries.empty());
  }
  EXPECT_TRUE(progress_.Positions().empty());

  Open(CompoundFileBuilder(kSector).Bytes());
  EXPECT_TRUE(repair_.LoadFat());
  EXPECT_EQ(repair_.errorText, "");
  EXPECT_TRUE(repair_.fatEntries.empty());
}

TEST_F(CompoundFileReaderTest, LoadFatReadsTheFatSectorTheHeaderNames) {
  CompoundFileBuilder file(11 * kSector);
  file.SetHeaderDifat(0, 3);
  Open(file.Bytes());

  ASSERT_TRUE(repair_.LoadFat());
  EXPECT_EQ(repair_.fatEntries, FatOf(file, {3}));
  EXPECT_EQ(repair_.fatEntries.size(), 128u);
  EXPECT_TRUE(repair_.fatSectors.empty());
  EXPECT_EQ(std::string(repair_.headerBytes.begin(), repair_.headerBytes.end()),
            file.Bytes().substr(0, kSector));

  // 109 positions over the header's array, then one for the single FAT sector.
  std::vector<int> expected;
  for (int i = 0; i < 109; ++i) {
    expected.push_back(i * 100 / 109);
  }
  expected.push_back(0);
  EXPECT_EQ(progress_.Positions(), expected);
}

struct DifatSectorEntries {
  std::int32_t sector;
  std::vector<std::int32_t> fatSectors;  // entries 0 onwards; the rest are free
  std::int32_t next;                     // entry 127
};

struct FatListCase {
  const char* name;
  std::size_t length;
  std::vector<std::int32_t> headerDifat;
  std::int32_t firstDifat;
  std::vector<DifatSectorEntries> difatSectors;
  std::vector<std::int32_t> loaded;  // the FAT sectors whose entries make up the FAT, in order
};

TEST_F(CompoundFileReaderTest, LoadFatTakesFatSectorsFromHeaderAndDifatChain) {
  // Files of 300 sectors, so that the FAT of up to three FAT sectors still fits the file.
  const std::size_t length = 300 * kSector;    // sectors 0 to 298; sector 299 starts at the end
  const std::size_t cutLength = length + 100;  // sector 299 holds 100 bytes
  // clang-format off
  const std::vector<FatListCase> cases = {
      {"a sector 0 that does not mark itself keeps its place", length, {0, 40}, kEnd, {},
       {kUnknown, 40}},
      {"special and negative numbers are passed over", length, {-4, 7, -3, kSmallest, 8}, kEnd,
       {}, {7, 8}},
      {"sectors at or beyond the end keep their places", length, {3, 299, 4}, kEnd, {},
       {3, kUnknown, 4}},
      {"so does the largest sector number", length, {kLargest, 4}, kEnd, {}, {kUnknown, 4}},
      {"a sector cut by the end is completed with zeros", cutLength, {299, 2}, kEnd, {},
       {299, 2}},
      {"a DIFAT sector adds entries 0 to 126 but not its link", length, {2}, 3,
       {{3, {4, 0, kFree, 5}, kEnd}}, {2, 4, 5}},
      {"a DIFAT sector naming itself is read once", length, {2}, 3, {{3, {4}, 3}}, {2, 4}},
      {"a DIFAT loop over two sectors ends at the repeat", length, {2}, 3,
       {{3, {4}, 5}, {5, {6}, 3}}, {2, 4, 6}},
      {"a DIFAT chain ends at a sector beyond the file", length, {2}, 3, {{3, {4}, 299}},
       {2, 4}},
      {"a cut DIFAT sector reads as zeros past the end", cutLength, {2}, 299,
       {{299, {4, 5}, 3}, {3, {6}, kEnd}}, {2, 4, 5}},
      {"a first DIFAT sector 0 is not followed", length, {2}, 0, {{0, {4}, kEnd}}, {2}},
      {"a negative first DIFAT sector is not followed", length, {2}, -4, {{0, {4}, kEnd}}, {2}},
  };
  // clang-format on
  for (const FatListCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompoundFileBuilder file(length + kSector);
    for (std::uint32_t i = 0; i < c.headerDifat.size(); ++i) {
      file.SetHeaderDifat(i, c.headerDifat[i]);
    }
    file.SetFirstDifatSector(c.firstDifat);
    for (const DifatSectorEntries& difat : c.difatSectors) {
      file.FillSectorInt32(difat.sector, kFree);
      for (std::uint32_t i = 0; i < difat.fatSectors.size(); ++i) {
        file.SetSectorInt32(difat.sector, i, difat.fatSectors[i]);
      }
      file.SetSectorInt32(difat.sector, layout::kNextDifatIndex, difat.next);
    }
    file.CutAt(c.length);
    CDocRepair engine;
    Open(engine, file.Bytes());

    ASSERT_TRUE(engine.LoadFat());
    EXPECT_EQ(engine.fatEntries, FatOf(file, c.loaded));
    EXPECT_TRUE(engine.fatSectors.empty());
  }
}

// Many writers put the first FAT sector at sector 0; that sector marks itself as a FAT sector.
// Elsewhere 0 names no sector, and a wiped header's zeros take nothing else for a FAT.
TEST_F(CompoundFileReaderTest, LoadFatTakesSectorZeroOnlyAsTheHeadersFirstFatSector) {
  const struct {
    const char* name;
    bool wipedHeader;
    std::vector<std::int32_t> headerDifat;
    bool sectorZeroMarked;
    std::vector<std::int32_t> loaded;
  } cases[] = {
      {"first in the header's array", false, {0}, true, {0}},
      {"first of two", false, {0, 40}, true, {0, 40}},
      {"second of two", false, {40, 0}, true, {40}},
      {"a wiped header over a FAT sector at 0", true, {}, true, {0}},
      {"a wiped header over another sector at 0", true, {}, false, {kUnknown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompoundFileBuilder file(200 * kSector);  // room for the FAT of two FAT sectors
    if (c.wipedHeader) {
      file.ZeroHeader();
    }
    for (std::uint32_t i = 0; i < c.headerDifat.size(); ++i) {
      file.SetHeaderDifat(i, c.headerDifat[i]);
    }
    if (c.sectorZeroMarked) {
      file.SetSectorInt32(0, 0, layout::kFatSectorMark);
    }
    CDocRepair engine;
    Open(engine, file.Bytes());

    ASSERT_TRUE(engine.LoadFat());
    EXPECT_EQ(engine.fatEntries, FatOf(file, c.loaded));
  }
}

// Only one sector of a chain can lead to sector 0, so no real FAT sector holds 128 zeros. A wiped
// FAT sector, like one the file does not reach, tells nothing of its sectors, and the FAT sector
// after it still describes its own.
TEST_F(CompoundFileReaderTest, WipedAndMissingFatSectorsEndWalksWithoutShiftingTheRest) {
  const struct {
    const char* what;
    bool wiped;
    std::int32_t firstFatSector;
  } cases[] = {
      {"a FAT sector of zeros", true, 1},
      {"a FAT sector beyond the end", false, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompoundFileBuilder file(140 * kSector);
    file.SetHeaderDifat(0, c.firstFatSector);
    file.SetHeaderDifat(1, 2);
    if (c.wiped) {
      file.FillSectorInt32(1, 0);
    }
    // The second FAT sector describes sectors 128 to 255.
    file.FillSectorInt32(2, kFree);
    file.SetSectorInt32(2, 130 - 128, 131);
    file.SetSectorInt32(2, 131 - 128, kEnd);
    CDocRepair engine;
    Open(engine, file.Bytes());

    ASSERT_TRUE(engine.LoadFat());
    EXPECT_EQ(engine.fatEntries, FatOf(file, {kUnknown, 2}));
    // A stream of the first FAT sector's range is taken as one run from its start.
    EXPECT_EQ(ReadCopy(engine.ExtractChain(5)),
              ChainCopy(file, {5}, CompoundFileBuilder::OffsetOf(6)));
    EXPECT_EQ(ReadCopy(engine.ExtractChain(130)), ChainCopy(file, {130, 131}, std::nullopt));
  }
}

TEST_F(CompoundFileReaderTest, LoadFatKeepsHostileListsWithinTheFileSize) {
  // 402 sectors of 512 bytes, header included. Sectors 1 to 399 form a DIFAT chain in which
  // every entry, like every entry of the header, names sector 400 as a FAT sector.
  constexpr std::int32_t kFatSector = 400;
  CompoundFileBuilder file((kFatSector + 2) * kSector);
  for (std::uint32_t i = 0; i < layout::kHeaderDifatCount; ++i) {
    file.SetHeaderDifat(i, kFatSector);
  }
  file.SetFirstDifatSector(1);
  for (std::int32_t difat = 1; difat < kFatSector; ++difat) {
    file.FillSectorInt32(difat, kFatSector);
    file.SetSectorInt32(difat, layout::kNextDifatIndex, difat + 1);
  }
  Open(file.Bytes());

  ASSERT_TRUE(repair_.LoadFat());
  // Whole FAT sectors up to the first that covers every sector of the file: 4 of them.
  EXPECT_EQ(repair_.fatEntries, FatOf(file, {kFatSector, kFatSector, kFatSector, kFatSector}));
  // The DIFAT walk stopped once the list reached the sector count: after 3 DIFAT sectors the list
  // held 109 + 3 * 127 = 490 numbers; each DIFAT sector read sends 128 positions, each listed FAT
  // sector one. Followed to its end the chain would have listed 50,882.
  EXPECT_EQ(progress_.Positions().size(), 109u + 3 * 128 + 490);
  EXPECT_TRUE(repair_.fatSectors.empty());
}

// The one FAT sector of a file of three sectors also describes sectors past its end. Directory
// and mini-FAT chains that loop there cannot be marked as they are walked, and end the walk.
TEST_F(CompoundFileReaderTest, LoadFatEndsChainsThatLoopPastTheEndOfTheFile) {
  CompoundFileBuilder file(4 * kSector);
  file.SetHeaderDifat(0, 0);
  file.FillSectorInt32(0, layout::kFreeSector);
  file.SetSectorInt32(0, 0, layout::kFatSectorMark);
  file.SetSectorInt32(0, 50, 51);
  file.SetSectorInt32(0, 51, 50);
  file.SetHeaderInt32(layout::kFirstDirectorySectorOffset, 50);
  file.SetHeaderInt32(layout::kFirstMiniFatSectorOffset, 51);
  Open(file.Bytes());

  ASSERT_TRUE(repair_.LoadFat());
  EXPECT_EQ(repair_.fatEntries.size(), std::size_t{layout::kEntriesPerSector});
  EXPECT_EQ(repair_.fatEntries[50], 51);
}

// ---------------------------------------------------------------------------------------------
// ExtractChain

struct ChainCase {
  const char* name;
  std::size_t length;
  std::size_t fatSize;                                       // entries, free unless linked
  std::vector<std::pair<std::int32_t, std::int32_t>> links;  // FAT entry, value
  std::int32_t start;
  std::vector<std::int32_t> sectors;  // copied in this order
  std::optional<std::size_t> restFrom;
};

TEST_F(CompoundFileReaderTest, ExtractChainCopiesSectorsAndTheRestAfterABrokenChain) {
  const std::size_t length = 12 * kSector + 300;  // sectors 0 to 10, and 300 bytes of sector 11
  const std::optional<std::size_t> none;
  // clang-format off
  const std::vector<ChainCase> cases = {
      {"5 -> 6 -> end of chain", length, 128, {{5, 6}, {6, kEnd}}, 5, {5, 6}, none},
      {"5 -> 6 -> free", length, 128, {{5, 6}, {6, kFree}}, 5, {5, 6}, 8 * kSector},
      {"5 -> 6 -> 5", length, 128, {{5, 6}, {6, 5}}, 5, {5, 6}, 8 * kSector},
      {"5 -> 6 -> FAT-sector mark", length, 128, {{5, 6}, {6, layout::kFatSectorMark}}, 5,
       {5, 6}, 8 * kSector},
      {"5 -> 6 -> beyond the file", length, 128, {{5, 6}, {6, 5000}}, 5, {5, 6}, 8 * kSector},
      {"5 -> 6 -> largest sector number", length, 128, {{5, 6}, {6, kLargest}}, 5, {5, 6},
       8 * kSector},
      {"a sector linked to itself", length, 128, {{4, 4}}, 4, {4}, 6 * kSector},
      {"a chain backwards", length, 128, {{9, 3}, {3, kEnd}}, 9, {9, 3}, none},
      {"start sector 0", length, 128, {{0, 2}, {2, kEnd}}, 0, {0, 2}, none},
      {"a sector beyond the FAT", length, 6, {{3, 7}}, 3, {3, 7}, 9 * kSector},
      {"no FAT at all", length, 0, {}, 5, {5}, 7 * kSector},
      {"the last sector cut by the end", length, 128, {{5, 11}, {11, kFree}}, 5, {5, 11},
       13 * kSector},
      {"a cut sector as start", length, 128, {{11, kEnd}}, 11, {11}, none},
      {"a start at the end of the file", 12 * kSector, 128, {}, 11, {}, none},
      {"the rest of a large file in several windows", 140000, 128, {{5, kFree}}, 5, {5},
       7 * kSector},
  };
  // clang-format on
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CompoundFileBuilder file(c.length);
    CDocRepair engine;
    Open(engine, file.Bytes());
    engine.fatEntries.assign(c.fatSize, kFree);
    for (const auto& [entry, value] : c.links) {
      engine.fatEntries[static_cast<std::size_t>(entry)] = value;
    }

    const std::string path = engine.ExtractChain(c.start);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ReadCopy(path), ChainCopy(file, c.sectors, c.restFrom));
  }
}

// A broken chain, taken on as contiguous, passes over the sectors reserved for something else
// and ends at the size the caller knows.
TEST_F(CompoundFileReaderTest, ExtractChainRunsOnOverUnreservedSectorsUpToTheSize) {
  const struct {
    const char* name;
    std::size_t length;
    std::vector<std::pair<std::int32_t, std::int32_t>> links;  // FAT entry, value; free otherwise
    std::vector<std::int32_t> reserved;
    std::optional<std::uint64_t> size;
    std::vector<std::int32_t> sectors;  // the walk, then the run after it, in order
  } cases[] = {
      {"the run to the end of the file", 12 * kSector + 300, {{5, 6}}, {7, 9}, {},
       {5, 6, 8, 10, 11}},
      {"the run to the stream's size, inside a sector", 12 * kSector + 300, {{5, 6}}, {7, 9},
       3 * kSector + 10, {5, 6, 8, 10}},
      {"a walk that ends on its mark has no run", 12 * kSector, {{5, 6}, {6, kEnd}}, {7},
       10 * kSector, {5, 6}},
      {"reserved sectors either side of a window boundary", 140000, {}, {133, 134, 200},
       {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CompoundFileBuilder file(c.length);
    CDocRepair engine;
    Open(engine, file.Bytes());
    engine.fatEntries.assign(128, kFree);
    for (const auto& [entry, value] : c.links) {
      engine.fatEntries[static_cast<std::size_t>(entry)] = value;
    }
    engine.reservedSectors.Reset((c.length - 1) / kSector);
    for (const std::int32_t sector : c.reserved) {
      engine.reservedSectors.Reserve(sector);
    }
    std::vector<std::int32_t> sectors = c.sectors;
    if (sectors.empty()) {
      // From sector 5 to the last one of the file, the reserved ones left out.
      for (std::int32_t sector = 5; CompoundFileBuilder::OffsetOf(sector) < c.length; ++sector) {
        if (std::find(c.reserved.begin(), c.reserved.end(), sector) == c.reserved.end()) {
          sectors.push_back(sector);
        }
      }
    }
    std::string expected;
    for (const std::int32_t sector : sectors) {
      const std::size_t offset = CompoundFileBuilder::OffsetOf(sector);
      // A run copies the file's own bytes; only the walk completes a cut sector.
      expected += sector == 5 ? file.PaddedSector(sector) : file.Bytes().substr(offset, kSector);
    }
    if (c.size && expected.size() > *c.size) {
      expected.resize(static_cast<std::size_t>(*c.size));
    }

    const std::string path = c.size ? engine.ExtractChain(5, *c.size) : engine.ExtractChain(5);
    EXPECT_EQ(ReadCopy(path), expected);
  }
}

// A rebuild reserves the starts of its block's streams only while it runs: the sectors the reader
// reserved before it, such as FAT sectors, stay reserved for the rebuilds after it.
TEST(ReservedSectors, AScopeFreesOnlyTheSectorsItReservedItself) {
  ReservedSectors reserved;
  reserved.Reset(8);
  reserved.Reserve(2);
  {
    const std::array<std::int32_t, 5> starts = {2, 5, 5, -1, 8};
    const ReservedSectors::Scope scope(reserved, starts);
    EXPECT_TRUE(reserved.Contains(2));
    EXPECT_TRUE(reserved.Contains(5));
    EXPECT_FALSE(reserved.Contains(8));  // past the file
  }
  EXPECT_TRUE(reserved.Contains(2));
  EXPECT_FALSE(reserved.Contains(5));
}

TEST_F(CompoundFileReaderTest, ExtractChainKeepsEachCopyWithinTheInputAndTheScratchBudget) {
  const std::size_t length = 12 * kSector;  // sectors 0 to 10
  const CompoundFileBuilder file(length);
  // A chain over every sector, from the back, that breaks at sector 1: its rest would copy
  // sectors 2 to 10 once more.
  const std::vector<std::int32_t> chain = {0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  // An engine over the file whose FAT links the chain, telling its status texts.
  struct Reader {
    CDocRepair engine;
    test_support::RecordingStatusWindow status;
  };
  const auto makeReader = [&](Reader& reader) {
    Open(reader.engine, file.Bytes());
    reader.engine.statusWnd = &reader.status;
    reader.engine.fatEntries.assign(128, kFree);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      reader.engine.fatEntries[static_cast<std::size_t>(chain[i])] = chain[i + 1];
    }
  };

  {
    SCOPED_TRACE("the rest is cut where the copy reaches the input's length");
    Reader reader;
    makeReader(reader);
    EXPECT_EQ(ReadCopy(reader.engine.ExtractChain(0)),
              ChainCopy(file, chain, {}) + file.PaddedSector(2));
    EXPECT_EQ(reader.status.Texts(), std::vector<std::string>{kScratchCutText});
    EXPECT_EQ(platform::WriteBudgetFor(length) - reader.engine.ScratchBytesLeft(), length);
  }
  {
    SCOPED_TRACE("a copy the caller limits is no cut");
    Reader reader;
    makeReader(reader);
    EXPECT_EQ(ReadCopy(reader.engine.ExtractChain(0, 3 * kSector)),
              ChainCopy(file, {0, 10, 9}, {}));
    EXPECT_TRUE(reader.status.Texts().empty());
  }
  {
    SCOPED_TRACE("the budget cuts a copy wherever it runs out");
    Reader reader;
    makeReader(reader);
    const std::uint64_t budget = platform::WriteBudgetFor(length);
    ASSERT_EQ(reader.engine.TakeScratchBytes(budget - 1000), budget - 1000);
    // The budget ends the copy inside its second sector.
    EXPECT_EQ(ReadCopy(reader.engine.ExtractChain(4)),
              ChainCopy(file, {4, 3, 2, 1}, 3 * kSector).substr(0, 1000));
    EXPECT_EQ(reader.engine.ScratchBytesLeft(), 0u);
    // Nothing is left for the next copy; the cut is told once.
    EXPECT_EQ(ReadCopy(reader.engine.ExtractChain(4)), "");
    EXPECT_EQ(reader.status.Texts(), std::vector<std::string>{kScratchCutText});
  }
}

TEST_F(CompoundFileReaderTest, ExtractChainForgetsTheSectorsOfEachWalkBeforeTheNext) {
  const CompoundFileBuilder file(12 * kSector);
  Open(file.Bytes());
  repair_.fatEntries.assign(128, kFree);
  repair_.fatEntries[5] = 6;
  repair_.fatEntries[6] = 5;
  const std::string loop = ChainCopy(file, {5, 6}, 8 * kSector);
  EXPECT_EQ(ReadCopy(repair_.ExtractChain(5)), loop);
  EXPECT_EQ(ReadCopy(repair_.ExtractChain(6)), ChainCopy(file, {6, 5}, 7 * kSector));
  EXPECT_EQ(ReadCopy(repair_.ExtractChain(5)), loop);
}

TEST_F(CompoundFileReaderTest, ExtractChainRefusesUnusableStarts) {
  Open(CompoundFileBuilder(12 * kSector + 300).Bytes());
  repair_.fatEntries.assign(128, kEnd);
  for (const std::int32_t start : {-1, kEnd, kSmallest, 12, 13, kLargest}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(repair_.ExtractChain(start), "");
  }
  EXPECT_TRUE(platform::ListFolder(GetDocScratchFolder()).empty());
}

TEST_F(CompoundFileReaderTest, ExtractChainMakesANewGuidNamedFileInTheScratchFolderEachTime) {
  const CompoundFileBuilder file(8 * kSector);
  Open(file.Bytes());
  repair_.fatEntries.assign(128, kEnd);

  const std::string first = repair_.ExtractChain(2);
  const std::string second = repair_.ExtractChain(2);
  const std::string folder = GetDocScratchFolder();
  EXPECT_EQ(folder, temp_.PrivateFolder() + "qiltemp/");
  ASSERT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(ReadCopy(path), file.PaddedSector(2));
    const std::string name = path.substr(folder.size());
    EXPECT_EQ(name.size(), 38u) << name;
    EXPECT_EQ(name.front(), '{');
    EXPECT_EQ(name.back(), '}');
  }
  EXPECT_EQ(platform::ListFolder(folder).size(), 2u);
}

TEST_F(CompoundFileReaderTest, ExtractChainGivesNothingWhenTheScratchFileCannotBeMade) {
  Open(CompoundFileBuilder(8 * kSector).Bytes());
  repair_.fatEntries.assign(128, kEnd);

  // A file where the scratch folder belongs.
  const std::string privateFolder = temp_.PrivateFolder();
  test_support::WriteFileBytes(privateFolder + "qiltemp", "in the way");
  EXPECT_EQ(repair_.ExtractChain(2), "");

  // No private temporary folder at all: nothing may be written in the working folder instead.
  ASSERT_TRUE(platform::RemoveFile(privateFolder + "qiltemp"));
  ASSERT_TRUE(platform::RemoveFolder(privateFolder));
  test_support::WriteFileBytes(privateFolder.substr(0, privateFolder.size() - 1), "in the way");
  ASSERT_EQ(GetDocScratchFolder(), "");
  EXPECT_EQ(repair_.ExtractChain(2), "");
  for (const platform::FolderEntry& entry : platform::ListFolder(".")) {
    EXPECT_NE(entry.name.front(), '{') << entry.name;
  }
}

TEST_F(CompoundFileReaderTest, ExtractChainKeepsWhatWasWrittenWhenTheDiskFills) {
  const CompoundFileBuilder file(12 * kSector + 300);
  Open(file.Bytes());
  repair_.fatEntries.assign(128, kFree);
  repair_.fatEntries[5] = 6;
  constexpr std::size_t kRoom = 1000;

  std::string path;
  {
    FileSizeLimit limit(kRoom);
    ASSERT_TRUE(limit.Active());
    path = repair_.ExtractChain(5);
  }
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(ReadCopy(path), ChainCopy(file, {5, 6}, 8 * kSector).substr(0, kRoom));
}

// ---------------------------------------------------------------------------------------------
// Damaged files

struct SweepChain {
  std::int32_t start;
  std::vector<std::int32_t> sectors;
  bool endsWithMark;
};

// Sectors 0 to 15 and 300 bytes of sector 16. The DIFAT chain (sector 2) names the only FAT
// sector, 1; the header's own array is empty.
CompoundFileBuilder SweepFixture(const std::vector<SweepChain>& chains) {
  CompoundFileBuilder file(17 * kSector + 300);
  file.SetFirstDifatSector(2);
  file.FillSectorInt32(2, kFree);
  file.SetSectorInt32(2, 0, 1);
  file.SetSectorInt32(2, layout::kNextDifatIndex, kEnd);
  file.FillSectorInt32(1, kFree);
  file.SetSectorInt32(1, 1, layout::kFatSectorMark);
  file.SetSectorInt32(1, 2, layout::kDifatSectorMark);
  for (const SweepChain& chain : chains) {
    for (std::size_t i = 0; i < chain.sectors.size(); ++i) {
      const bool last = i + 1 == chain.sectors.size();
      const std::int32_t next = last ? (chain.endsWithMark ? kEnd : kFree) : chain.sectors[i + 1];
      file.SetSectorInt32(1, static_cast<std::uint32_t>(chain.sectors[i]), next);
    }
  }
  return file;
}

TEST_F(CompoundFileReaderTest, TruncatedFilesGiveTheSectorsStillThereAndTheRest) {
  const std::vector<SweepChain> chains = {
      {0, {0}, false},      {4, {4, 5, 6}, true},
      {8, {8, 7}, false},   {12, {12, 13}, false},  // 13 links back to 12 below
      {15, {15, 16}, true},
  };
  CompoundFileBuilder whole = SweepFixture(chains);
  whole.SetSectorInt32(1, 13, 12);
  const std::size_t fullLength = whole.Length();
  const std::size_t fatComplete = CompoundFileBuilder::OffsetOf(2) + 1;  // DIFAT sector readable

  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= fullLength; length += 53) {
    lengths.push_back(length);
  }
  for (std::size_t boundary = kSector; boundary <= fullLength; boundary += kSector) {
    for (const std::size_t length : {boundary - 1, boundary, boundary + 1, boundary + 4}) {
      lengths.push_back(length);
    }
  }
  lengths.push_back(fullLength);

  for (const std::size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::string bytes = whole.Bytes().substr(0, length);
    CDocRepair engine;
    Open(engine, bytes);
    EXPECT_EQ(engine.LoadFat(), length >= kSector);
    const bool fatLoaded = length >= fatComplete;
    EXPECT_EQ(engine.fatEntries.size(), fatLoaded ? 128u : 0u);

    for (const SweepChain& chain : chains) {
      SCOPED_TRACE(chain.start);
      const std::string path = engine.ExtractChain(chain.start);
      if (CompoundFileBuilder::OffsetOf(chain.start) > length) {
        EXPECT_EQ(path, "");
        continue;
      }
      // Without the FAT every chain is its first sector, and broken.
      const std::vector<std::int32_t> walked =
          fatLoaded ? chain.sectors : std::vector<std::int32_t>{chain.start};
      const bool endsWithMark = fatLoaded && chain.endsWithMark;
      std::string expected;
      std::optional<std::size_t> lastWritten;
      for (const std::int32_t sector : walked) {
        const std::size_t offset = CompoundFileBuilder::OffsetOf(sector);
        if (offset >= length) {
          break;
        }
        std::string sectorBytes = bytes.substr(offset, kSector);
        sectorBytes.resize(kSector, '\0');
        expected += sectorBytes;
        lastWritten = offset;
      }
      // The rest passes over the FAT and DIFAT sectors, once the DIFAT sector names them.
      for (std::size_t offset = lastWritten ? *lastWritten + kSector : length;
           !endsWithMark && offset < length; offset += kSector) {
        const bool reserved = fatLoaded && (offset == CompoundFileBuilder::OffsetOf(1) ||
                                            offset == CompoundFileBuilder::OffsetOf(2));
        if (!reserved) {
          expected += bytes.substr(offset, kSector);
        }
      }
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(ReadCopy(path), expected);
    }
  }
}

TEST_F(CompoundFileReaderTest, HostileNumbersNeitherCrashNorGrowTheCopies) {
  const std::vector<SweepChain> chains = {
      {0, {0}, false}, {4, {4, 5, 6}, true}, {8, {8, 7}, false}, {15, {15, 16}, true}};
  const CompoundFileBuilder original = SweepFixture(chains);
  const std::size_t length = original.Length();
  const std::size_t sectorsInFile = (length + kSector - 1) / kSector;

  // Places holding sector numbers: the first DIFAT sector, the header's array, the DIFAT sector's
  // first entry and link, and FAT entries along the chains.
  struct Place {
    std::int32_t sector;  // -1 for the header
    std::size_t offsetOrIndex;
  };
  const std::vector<Place> places = {{-1, layout::kFirstDifatSectorOffset},
                                     {-1, layout::kHeaderDifatOffset},
                                     {2, 0},
                                     {2, layout::kNextDifatIndex},
                                     {1, 0},
                                     {1, 4},
                                     {1, 6},
                                     {1, 8},
                                     {1, 15}};
  const std::vector<std::int32_t> values = {0,    1,  2,  4,        16,        17,        kFree,
                                            kEnd, -4, -5, kLargest, kSmallest, 0x00800000};
  for (const Place& place : places) {
    for (const std::int32_t value : values) {
      SCOPED_TRACE(testing::Message()
                   << "sector " << place.sector << " at " << place.offsetOrIndex << " = " << value);
      CompoundFileBuilder file = original;
      if (place.sector < 0) {
        file.SetHeaderInt32(place.offsetOrIndex, value);
      } else {
        file.SetSectorInt32(place.sector, static_cast<std::uint32_t>(place.offsetOrIndex), value);
      }
      CDocRepair engine;
      Open(engine, file.Bytes());
      ASSERT_TRUE(engine.LoadFat());
      EXPECT_LE(engine.fatEntries.size(), 128u);
      for (const SweepChain& chain : chains) {
        const std::string path = engine.ExtractChain(chain.start);
        ASSERT_FALSE(path.empty());
        // Never longer than the file's sectors, whatever the chain and its rest.
        EXPECT_LE(ReadCopy(path).size(), sectorsInFile * kSector);
      }
    }
  }
}

}  // namespace
}  // namespace wexolt
