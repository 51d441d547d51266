#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/little_endian.h"
#include "platform/path_text.h"
#include "platform/write_budget.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/rebuilt_storage.h"
#include "salvage/doc/root_entry.h"
#include "support/compound_file_builder.h"
#include "support/independent_ole_reader.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "support/sparse_files.h"
#include "support/tmpfs_mount.h"
#include "support/write_fault.h"
#include "wordout/automation_word_processor.h"

namespace wexolt {
namespace {

using test_support::CompoundFileBuilder;
using test_support::IndependentReading;

constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;
constexpr std::int32_t kEnd = -2;

const std::string kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

std::size_t CountOpens(const std::vector<std::string>& calls) {
  return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [](const auto& call) {
    return call.starts_with("Documents.Open ");
  }));
}

// The files left in the engine's scratch folder.
std::vector<std::string> ScratchNames() { return test_support::EntryNames(GetDocScratchFolder()); }

// A file without header whose root entries at 512 and 9,216 name a "WordDocument" in sector 36
// and the given stream in sector 30.
CompoundFileBuilder TwoRootEntryBlocks(std::string_view secondStream) {
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(40));
  file.ZeroHeader();
  file.SetDirectoryEntry(512, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(512 + 128, "WordDocument", kStream, 36);
  file.SetDirectoryEntry(9216, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(9216 + 128, secondStream, kStream, 30);
  return file;
}

// A word processor that refuses the input itself and takes any other file it is given, the
// rebuilt compound file, which the independent reader then reads for the test.
test_support::WordScript RefusingTheInput(const std::string& input,
                                          std::optional<IndependentReading>& rebuilt) {
  test_support::WordScript script;
  script.opens = [&input, &rebuilt](const std::string& path) {
    if (test_support::ReadFileBytes(path) == input) {
      return false;
    }
    rebuilt = test_support::ReadWithIndependentReader(path);
    return true;
  };
  return script;
}

class RepairRoutineTest : public testing::Test {
 protected:
  bool Repair(const std::string& bytes) {
    test_support::WriteFileBytes(InputPath(), bytes);
    return engine_.RepairCompoundFile(InputPath(), &progress_, &status_, output_.Path() + "/");
  }

  std::string InputPath() const { return inputs_ / "input.doc"; }

  // Repairs the input, as a fresh engine would, through a word processor that refuses the input
  // itself and takes the rebuilt file: what the independent reader made of that file; nothing
  // when none was handed over.
  std::optional<IndependentReading> RebuiltThroughRefusingWord(const std::string& input) {
    std::optional<IndependentReading> rebuilt;
    test_support::RecordingWord word(RefusingTheInput(input, rebuilt));
    CDocRepair engine(SystemWordProcessor());
    test_support::WriteFileBytes(InputPath(), input);
    EXPECT_TRUE(engine.RepairCompoundFile(InputPath(), &progress_, &status_,
                                          output_.Path() + "/"));
    platform::RemoveFile(output_ / "input.doc");
    return rebuilt;
  }

  // The rebuilds the engine's scratch budget paid for: each costs its overhead, far more than the
  // stream copies of a small input.
  std::uint64_t RebuildsCharged() const {
    return (platform::WriteBudgetFor(engine_.fileLength) - engine_.ScratchBytesLeft()) /
           kRebuildScratchOverhead;
  }

  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder inputs_;
  test_support::ScratchFolder output_;
  test_support::RecordingProgressBar progress_;
  test_support::RecordingStatusWindow status_;
  CDocRepair engine_{SystemWordProcessor()};
};

TEST_F(RepairRoutineTest, AnInputWordSavesAtOnceNeedsNoRebuild) {
  test_support::RecordingWord word;
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(8));

  EXPECT_TRUE(Repair(file.Bytes()));

  EXPECT_EQ(CountOpens(word.Calls()), 1u);
  EXPECT_EQ(test_support::ReadFileBytes(output_ / "input.doc"), word.Script().savedBytes);
  EXPECT_FALSE(engine_.templatePath.empty());
  EXPECT_FALSE(platform::PathExists(engine_.templatePath));
  // The copy Word was given is gone.
  EXPECT_TRUE(ScratchNames().empty());
  EXPECT_EQ(engine_.fileLength, file.Length());
}

// The length is taken at opening, and the scratch budget goes by the bytes the input holds: a
// hole of 1 GiB behind a small file adds nothing to the budget, nor to the copy's disk use.
TEST_F(RepairRoutineTest, TheScratchBudgetLeavesTheInputsHolesOut) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  test_support::TmpfsMount inputDisk(16 << 20);
  test_support::TmpfsMount scratchDisk(platform::kFreeSpaceMargin + (16 << 20));
  ASSERT_TRUE(inputDisk.Mounted() && scratchDisk.Mounted());
  const test_support::PrivateTempScope scratch(scratchDisk.Path());
  std::optional<std::uint64_t> copyDiskBytes;
  test_support::WordScript noting;
  noting.opens = [&](const std::string& path) {
    copyDiskBytes = copyDiskBytes.value_or(test_support::DiskBytesOf(path));
    return false;
  };
  test_support::RecordingWord word(noting);
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(8));
  const std::string input = inputDisk / "holed.doc";
  test_support::WriteFileBytes(input, file.Bytes());
  test_support::AppendHole(input, kGiB);

  CDocRepair engine(SystemWordProcessor());
  engine.RepairCompoundFile(input, &progress_, &status_, output_.Path() + "/");

  EXPECT_EQ(engine.fileLength, file.Length() + kGiB);
  EXPECT_GE(engine.heldBytes, file.Length());
  EXPECT_LE(engine.heldBytes, file.Length() + 4096);
  EXPECT_LE(engine.ScratchBytesLeft(), platform::WriteBudgetFor(file.Length() + 4096));
  ASSERT_TRUE(copyDiskBytes.has_value());
  EXPECT_LE(*copyDiskBytes, file.Length() + 4096);
}

TEST_F(RepairRoutineTest, InputsThatGiveNothingSetTheirErrorText) {
  EXPECT_FALSE(engine_.RepairCompoundFile(inputs_ / "missing.doc", &progress_, &status_,
                                          output_.Path() + "/"));
  EXPECT_EQ(engine_.errorText, "Unable to open source file");
  EXPECT_EQ(engine_.fileLength, 0u);
  EXPECT_FALSE(engine_.sourceFile.IsOpen());

  CDocRepair small(SystemWordProcessor());
  test_support::WriteFileBytes(inputs_ / "small.doc", std::string(100, 'R'));
  EXPECT_FALSE(small.RepairCompoundFile(inputs_ / "small.doc", &progress_, &status_,
                                        output_.Path() + "/"));
  EXPECT_EQ(small.errorText, "file too small");
  EXPECT_EQ(small.fileLength, 100u);

  // A root entry with only 292 bytes after it is not a directory block.
  CompoundFileBuilder cut(4900);
  cut.ZeroHeader();
  cut.SetDirectoryEntry(4608, "Root Entry", kRoot, kEnd);
  EXPECT_FALSE(Repair(cut.Bytes()));
  EXPECT_EQ(engine_.errorText, "No root entry found");
}

TEST_F(RepairRoutineTest, AWipedHeaderIsRepairedFromTheRootEntryBlock) {
  // Header and FAT gone; the directory is intact in sector 0, so every chain breaks after its
  // first sector and runs on to the end of the file.
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(20));
  file.ZeroHeader();
  const std::size_t block = CompoundFileBuilder::OffsetOf(0);
  file.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(block + 128, "WordDocument", kStream, 12);
  file.SetDirectoryEntry(block + 256, "1Table", kStream, 17);
  file.SetDirectoryEntry(block + 384, "Data", kStream, 5);
  file.SetDirectoryEntry(block + 512, "0Table", kStream, 19);
  const auto fromSector = [&](std::int32_t sector) {
    return file.Bytes().substr(CompoundFileBuilder::OffsetOf(sector));
  };

  // The word processor cannot read the input itself, only a rebuilt compound file.
  std::optional<IndependentReading> rebuilt;
  test_support::WordScript script;
  script.opens = [&](const std::string& path) {
    if (test_support::ReadFileBytes(path).substr(0, 8) != kSignature) {
      return false;
    }
    rebuilt = test_support::ReadWithIndependentReader(path);
    return true;
  };
  test_support::RecordingWord word(script);

  EXPECT_TRUE(Repair(file.Bytes()));

  EXPECT_EQ(engine_.firstDirSector, 0);
  EXPECT_EQ(test_support::ReadFileBytes(output_ / "input.doc"), script.savedBytes);
  ASSERT_TRUE(rebuilt.has_value());
  ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
  ASSERT_NE(rebuilt->Find("WordDocument"), nullptr);
  EXPECT_EQ(rebuilt->Find("WordDocument")->bytes, fromSector(12));
  ASSERT_NE(rebuilt->Find("Data"), nullptr);
  EXPECT_EQ(rebuilt->Find("Data")->bytes, fromSector(5));
  ASSERT_NE(rebuilt->Find("0Table"), nullptr);
  EXPECT_EQ(rebuilt->Find("0Table")->bytes, fromSector(19));
  // Three sectors salvaged: the blank document's "1Table" keeps its length and its tail.
  ASSERT_NE(rebuilt->Find("1Table"), nullptr);
  const std::string& table = rebuilt->Find("1Table")->bytes;
  ASSERT_EQ(table.size(), 7629u);
  EXPECT_EQ(table.substr(0, 1536), fromSector(17));
  test_support::ScratchFolder blank;
  WriteBlankTemplate(blank / "blank.doc");
  const IndependentReading blankReading =
      test_support::ReadWithIndependentReader(blank / "blank.doc");
  ASSERT_NE(blankReading.Find("1Table"), nullptr);
  EXPECT_EQ(table.substr(1536), blankReading.Find("1Table")->bytes.substr(1536));
}

// A stream whose chain is lost runs on over the sectors after its start, but not over the sector
// of the directory block that names it.
TEST_F(RepairRoutineTest, AStreamRunningOnFromItsStartPassesOverItsDirectorySector) {
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(12));
  file.ZeroHeader();
  const std::size_t block = CompoundFileBuilder::OffsetOf(8);
  file.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(block + 128, "WordDocument", kStream, 5);
  const auto sectors = [&](std::int32_t first, std::int32_t end) {
    return file.Bytes().substr(CompoundFileBuilder::OffsetOf(first),
                               CompoundFileBuilder::OffsetOf(end) -
                                   CompoundFileBuilder::OffsetOf(first));
  };

  const std::optional<IndependentReading> rebuilt = RebuiltThroughRefusingWord(file.Bytes());

  ASSERT_TRUE(rebuilt.has_value());
  ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
  ASSERT_NE(rebuilt->Find("WordDocument"), nullptr);
  // The salvaged bytes are written over the start of the blank document's stream.
  const std::string expected = sectors(5, 8) + sectors(9, 12);
  EXPECT_EQ(rebuilt->Find("WordDocument")->bytes.substr(0, expected.size()), expected);
}

// With the header gone, the FAT found by its shape says where its DIFAT sectors lie: a stream
// whose chain breaks runs on past them as past the FAT and directory sectors.
TEST_F(RepairRoutineTest, AStreamRunningOnPassesOverTheDifatSectorsOfAFatFoundByItsShape) {
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(14));
  file.ZeroHeader();
  constexpr std::int32_t kFatSector = 1;
  constexpr std::int32_t kDifatSector = 7;
  constexpr std::int32_t kDirectorySector = 10;
  file.FillSectorInt32(kFatSector, compound_file::kFreeSector);
  file.SetSectorInt32(kFatSector, kFatSector, compound_file::kFatSectorMark);
  file.SetSectorInt32(kFatSector, kDifatSector, compound_file::kDifatSectorMark);
  file.SetSectorInt32(kFatSector, kDirectorySector, kEnd);
  // The stream's chain breaks after its second sector.
  file.SetSectorInt32(kFatSector, 5, 6);
  const std::size_t block = CompoundFileBuilder::OffsetOf(kDirectorySector);
  file.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(block + 128, "WordDocument", kStream, 5);
  const auto sector = [&](std::int32_t number) {
    return file.Bytes().substr(CompoundFileBuilder::OffsetOf(number), compound_file::kSectorSize);
  };

  const std::optional<IndependentReading> rebuilt = RebuiltThroughRefusingWord(file.Bytes());

  ASSERT_TRUE(rebuilt.has_value());
  ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
  ASSERT_NE(rebuilt->Find("WordDocument"), nullptr);
  std::string expected;
  for (const std::int32_t number : {5, 6, 8, 9, 11, 12}) {
    expected += sector(number);
  }
  EXPECT_EQ(rebuilt->Find("WordDocument")->bytes.substr(0, expected.size()), expected);
}

TEST_F(RepairRoutineTest, RootEntryBlocksAreTriedInFileOrderUntilOneIsSaved) {
  const CompoundFileBuilder file = TwoRootEntryBlocks("WordDocument");
  const std::string secondBlocksStream = file.PaddedSector(30);

  std::vector<std::string> opened;
  test_support::WordScript script;
  script.opens = [&](const std::string& path) {
    opened.push_back(path);
    const std::string bytes = test_support::ReadFileBytes(path);
    return bytes.starts_with(kSignature) && bytes.find(secondBlocksStream) != std::string::npos;
  };
  test_support::RecordingWord word(script);

  EXPECT_TRUE(Repair(file.Bytes()));

  // The copy and the first block's rebuild are each tried twice (the retry), then the second one.
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_EQ(opened[2], opened[3]);
  EXPECT_NE(opened[3], opened[4]);
  EXPECT_EQ(test_support::ReadFileBytes(output_ / "input.doc"), script.savedBytes);
  EXPECT_EQ(engine_.savedCount, 1);
}

TEST_F(RepairRoutineTest, WithoutWordEveryRebuildIsMadeAndTheResultIsStillTrue) {
  const CompoundFileBuilder file = TwoRootEntryBlocks("1Table");

  EXPECT_TRUE(Repair(file.Bytes()));

  // Both blocks were rebuilt; each rebuilt file went once its save had been tried.
  EXPECT_EQ(RebuildsCharged(), 2u);
  std::vector<std::string> names = ScratchNames();
  std::erase(names, platform::GetFileNameFromPath(engine_.templatePath));
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(platform::ListFolder(output_.Path()).empty());
  EXPECT_TRUE(engine_.errorText.empty());
}

TEST_F(RepairRoutineTest, TheDirectoryTheHeaderNamesIsRebuiltWithoutASearch) {
  // A sound little file: directory in sector 4, FAT in sector 1, "WordDocument" in sectors 2, 3.
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(8));
  file.SetHeaderInt32(compound_file::kFirstDirectorySectorOffset, 4);
  file.SetHeaderDifat(0, 1);
  file.FillSectorInt32(1, -1);
  file.SetSectorInt32(1, 0, kEnd);
  file.SetSectorInt32(1, 1, compound_file::kFatSectorMark);
  file.SetSectorInt32(1, 2, 3);
  file.SetSectorInt32(1, 3, kEnd);
  file.SetSectorInt32(1, 4, kEnd);
  // Its directory has no "Root Entry" a search could find: only the header leads to it.
  const std::size_t block = CompoundFileBuilder::OffsetOf(4);
  file.SetDirectoryEntry(block, "Root", kRoot, kEnd);
  file.SetDirectoryEntry(block + 128, "WordDocument", kStream, 2);
  const std::string input = file.Bytes();

  std::optional<IndependentReading> rebuilt;
  test_support::RecordingWord word(RefusingTheInput(input, rebuilt));

  EXPECT_TRUE(Repair(input));

  EXPECT_EQ(engine_.firstDirSector, 4);
  ASSERT_TRUE(rebuilt.has_value());
  ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
  ASSERT_NE(rebuilt->Find("WordDocument"), nullptr);
  EXPECT_EQ(rebuilt->Find("WordDocument")->bytes.substr(0, 1024),
            file.PaddedSector(2) + file.PaddedSector(3));
  // Only that rebuild was made; it went once saved, and the copy of the directory chain is gone.
  EXPECT_EQ(CountOpens(word.Calls()), 3u);
  std::vector<std::string> names = ScratchNames();
  std::erase(names, platform::GetFileNameFromPath(engine_.templatePath));
  EXPECT_TRUE(names.empty());
}

// Sound files whose FAT starts at sector 0, as many writers place it; the directory is in
// sector 1 and the three streams' sectors are interleaved, so that only a FAT read whole gives
// their chains. Each stream is longer than its blank counterpart, so the rebuilt stream is the
// salvaged one alone.
TEST_F(RepairRoutineTest, StreamsOfAFileWhoseFatStartsAtSectorZeroAreRebuiltAsTheyWere) {
  const struct {
    const char* name;
    std::vector<std::int32_t> fatSectors;
    std::int32_t firstDataSector;
  } layouts[] = {
      {"one FAT sector, at sector 0", {0}, 2},
      {"FAT sectors 0 and 160, chains across both", {0, 160}, 120},
  };
  const std::vector<std::pair<std::string, std::size_t>> streams = {
      {"WordDocument", 10}, {"1Table", 16}, {"Data", 9}};  // sectors each
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::vector<std::vector<std::int32_t>> chains(streams.size());
    std::int32_t next = layout.firstDataSector;
    for (std::size_t placed = 0; placed < 35;) {
      for (std::size_t i = 0; i < streams.size(); ++i) {
        if (chains[i].size() < streams[i].second) {
          chains[i].push_back(next++);
          ++placed;
        }
      }
    }
    const std::int32_t sectors = std::max(next, layout.fatSectors.back() + 1);
    CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(sectors));
    const auto setFat = [&](std::int32_t sector, std::int32_t value) {
      const auto index = static_cast<std::size_t>(sector);
      file.SetSectorInt32(layout.fatSectors[index / 128], static_cast<std::uint32_t>(index % 128),
                          value);
    };
    for (std::size_t k = 0; k < layout.fatSectors.size(); ++k) {
      file.FillSectorInt32(layout.fatSectors[k], -1);
      file.SetHeaderDifat(static_cast<std::uint32_t>(k), layout.fatSectors[k]);
    }
    for (const std::int32_t fatSector : layout.fatSectors) {
      setFat(fatSector, compound_file::kFatSectorMark);
    }
    setFat(1, kEnd);
    file.SetHeaderInt32(compound_file::kFatSectorCountOffset,
                        static_cast<std::int32_t>(layout.fatSectors.size()));
    file.SetHeaderInt32(compound_file::kFirstDirectorySectorOffset, 1);
    const std::size_t block = CompoundFileBuilder::OffsetOf(1);
    file.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
    std::vector<std::string> originals;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      file.SetDirectoryEntry(block + 128 * (i + 1), streams[i].first, kStream, chains[i][0]);
      std::string original;
      for (std::size_t k = 0; k < chains[i].size(); ++k) {
        setFat(chains[i][k], k + 1 < chains[i].size() ? chains[i][k + 1] : kEnd);
        original += file.PaddedSector(chains[i][k]);
      }
      originals.push_back(original);
    }
    // Entry fields as int32 values of sector 1: siblings, child and size of entries 0 to 3. The
    // root's child is "1Table", with "WordDocument" left of it and "Data" right.
    const auto setEntry = [&](std::uint32_t entry, std::size_t fieldOffset, std::int32_t value) {
      file.SetSectorInt32(1, static_cast<std::uint32_t>((128 * entry + fieldOffset) / 4), value);
    };
    const std::int32_t none = -1;
    const std::int32_t links[4][3] = {{none, none, 2}, {none, none, none}, {1, 3, none},
                                      {none, none, none}};
    for (std::uint32_t entry = 0; entry < 4; ++entry) {
      setEntry(entry, compound_file::kEntryLeftSiblingOffset, links[entry][0]);
      setEntry(entry, compound_file::kEntryRightSiblingOffset, links[entry][1]);
      setEntry(entry, compound_file::kEntryChildOffset, links[entry][2]);
      if (entry > 0) {
        setEntry(entry, compound_file::kEntrySizeOffset,
                 static_cast<std::int32_t>(originals[entry - 1].size()));
      }
    }
    const std::string input = file.Bytes();
    // An independent reader takes the byte-built file for what it is meant to be.
    test_support::WriteFileBytes(inputs_ / "original.doc", input);
    const IndependentReading original =
        test_support::ReadWithIndependentReader(inputs_ / "original.doc");
    ASSERT_TRUE(original.opened) << original.diagnostics;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      ASSERT_NE(original.Find(streams[i].first), nullptr);
      EXPECT_EQ(original.Find(streams[i].first)->bytes, originals[i]);
    }

    // The word processor refuses the input itself and takes the rebuilt file.
    const std::optional<IndependentReading> rebuilt = RebuiltThroughRefusingWord(input);
    ASSERT_TRUE(rebuilt.has_value());
    ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      SCOPED_TRACE(streams[i].first);
      ASSERT_NE(rebuilt->Find(streams[i].first), nullptr);
      EXPECT_TRUE(rebuilt->Find(streams[i].first)->bytes == originals[i]);
    }
  }
}

// Every FAT sector the header lists in its own array, zeroed.
void ZeroListedFatSectors(std::string& bytes) {
  for (std::size_t i = 0; i < compound_file::kHeaderDifatCount; ++i) {
    const std::int32_t sector = platform::LoadLe32Signed(
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + compound_file::kHeaderDifatOffset +
        4 * i);
    const std::size_t offset = CompoundFileBuilder::OffsetOf(sector);
    if ((sector > 0 || (sector == 0 && i == 0)) && offset < bytes.size()) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), compound_file::kSectorSize,
                  '\0');
    }
  }
}

// Office-written documents above 64 KiB, one with its text stored 8-bit, keep a FAT sector (128)
// among the sectors of "WordDocument"; in the one with a picture, "WordDocument" starts past the
// sectors the first FAT sector describes. Without the header the FAT is found by its sectors' shape;
// without the FAT the streams are taken as contiguous over every sector but the FAT sectors the
// header lists. Either way the rebuilt streams are the originals.
TEST_F(RepairRoutineTest, OfficeDocumentsWithoutTheirHeaderOrFatGiveBackTheirStreams) {
  const struct {
    const char* name;
    void (*damage)(std::string&);
  } damages[] = {
      {"first 512 bytes zeroed", [](std::string& bytes) { std::fill_n(bytes.begin(), 512, '\0'); }},
      {"every FAT sector zeroed", ZeroListedFatSectors},
  };
  for (const char* fixture :
       {"large_letters_8bit.doc", "large_letters_utf16.doc", "large_letters_picture.doc"}) {
    const std::string fixturePath = std::string(WEXOLT_TEST_FIXTURES_DIR) + "/" + fixture;
    const IndependentReading original = test_support::ReadWithIndependentReader(fixturePath);
    ASSERT_TRUE(original.opened) << original.diagnostics;
    for (const auto& damage : damages) {
      SCOPED_TRACE(std::string(fixture) + ", " + damage.name);
      std::string input = test_support::ReadFileBytes(fixturePath);
      ASSERT_GT(input.size(), 64u * 1024);
      damage.damage(input);

      const std::optional<IndependentReading> rebuilt = RebuiltThroughRefusingWord(input);
      ASSERT_TRUE(rebuilt.has_value());
      ASSERT_TRUE(rebuilt->opened) << rebuilt->diagnostics;
      ASSERT_NE(rebuilt->Find("WordDocument"), nullptr);
      EXPECT_TRUE(rebuilt->Find("WordDocument")->bytes == original.Find("WordDocument")->bytes);
      // The table stream lies in the mini stream, shorter than the blank document's, whose own
      // bytes follow it.
      const std::string& table = original.Find("1Table")->bytes;
      ASSERT_NE(rebuilt->Find("1Table"), nullptr);
      EXPECT_TRUE(rebuilt->Find("1Table")->bytes.substr(0, table.size()) == table);
    }
  }
}

// A file without header or FAT made of nothing but directory blocks, one per sector, each a
// "Root Entry" followed by a "WordDocument" that starts where wordDocumentStart says and a
// "1Table" (-1: none). With no FAT every chain breaks after its first sector and runs on to the
// end of the file.
template <typename Start>
std::string RootEntryFlood(std::int32_t sectors, Start wordDocumentStart,
                           std::int32_t tableStart) {
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(sectors));
  file.ZeroHeader();
  for (std::int32_t sector = 0; sector < sectors; ++sector) {
    const std::size_t block = CompoundFileBuilder::OffsetOf(sector);
    file.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
    file.SetDirectoryEntry(block + 128, "WordDocument", kStream, wordDocumentStart(sector));
    file.SetDirectoryEntry(block + 256, "1Table", kStream, tableStart);
  }
  return file.Bytes();
}

// A word processor that refuses every file and keeps the paths it was handed, once each.
test_support::WordScript RefusingWord(std::vector<std::string>& handedOver) {
  test_support::WordScript script;
  script.opens = [&handedOver](const std::string& path) {
    if (handedOver.empty() || handedOver.back() != path) {
      handedOver.push_back(path);
    }
    return false;
  };
  return script;
}

TEST_F(RepairRoutineTest, AFloodOfOneDirectoryIsRebuiltOnce) {
  std::vector<std::string> handedOver;
  test_support::RecordingWord word(RefusingWord(handedOver));

  EXPECT_TRUE(Repair(RootEntryFlood(300, [](std::int32_t) { return 3; }, 7)));

  // The input's copy, then one rebuild: every later block would copy the very same chains.
  ASSERT_EQ(handedOver.size(), 2u);
  // Its chains are remembered: a block of the flood scanned once more is not rebuilt again.
  EXPECT_FALSE(engine_.ScanDirectory(CompoundFileBuilder::OffsetOf(150), engine_.sourceFile));
  EXPECT_EQ(handedOver.size(), 2u);
  EXPECT_EQ(std::count(status_.Texts().begin(), status_.Texts().end(), kScratchCutText), 0);
  std::vector<std::string> names = ScratchNames();
  std::erase(names, platform::GetFileNameFromPath(engine_.templatePath));
  EXPECT_TRUE(names.empty());
}

TEST_F(RepairRoutineTest, AFloodOfDistinctDirectoriesStopsAtTheScratchBudget) {
  std::vector<std::string> handedOver;
  test_support::RecordingWord word(RefusingWord(handedOver));
  const std::int32_t blocks = 300;
  const std::string input = RootEntryFlood(blocks, [](std::int32_t sector) { return sector; }, -1);
  // Counts what reaches the disk below the scratch folder, which never fills.
  const test_support::WriteFault scratchDisk(std::numeric_limits<std::size_t>::max(), 0,
                                             GetDocScratchFolder());

  EXPECT_TRUE(Repair(input));

  // Each rebuild costs its overhead and at most three times the input and a little (its copy, and
  // the storage writing it twice); the budget pays for that many and no more.
  const std::uint64_t budget = platform::WriteBudgetFor(input.size());
  const std::size_t rebuilds = handedOver.size() - 1;
  EXPECT_LE(rebuilds, budget / kRebuildScratchOverhead);
  EXPECT_GE(rebuilds, (budget - input.size()) / (kRebuildScratchOverhead + 4 * input.size()));
  EXPECT_GE(rebuilds, 1u);
  EXPECT_LT(rebuilds, static_cast<std::size_t>(blocks));
  EXPECT_LE(scratchDisk.Taken(), budget);
  EXPECT_EQ(std::count(status_.Texts().begin(), status_.Texts().end(), kScratchCutText), 1);
  std::vector<std::string> names = ScratchNames();
  std::erase(names, platform::GetFileNameFromPath(engine_.templatePath));
  EXPECT_TRUE(names.empty());
}

TEST(FindRootEntries, TestsEveryWholeBlockAtA512ByteBoundary) {
  test_support::PrivateTempScope temp;
  test_support::ScratchFolder folder;
  // One whole 64 KiB piece, then a tail of four whole blocks and 200 bytes.
  const std::size_t length = 65536 + 2048 + 200;
  CompoundFileBuilder file(length);
  for (const std::size_t offset : {0u, 700u, 65024u, 66048u, 67584u}) {
    file.SetDirectoryEntry(offset, "Root Entry", kRoot, kEnd);
  }
  test_support::WriteFileBytes(folder / "input", file.Bytes());
  CDocRepair engine(SystemWordProcessor());
  ASSERT_TRUE(engine.sourceFile.Open(folder / "input", platform::OpenMode::kRead));
  engine.fileLength = length;

  std::vector<std::int64_t> found;
  EXPECT_TRUE(engine.FindRootEntries(&found));
  // 700 is no boundary; 67,584 has only 200 bytes after it.
  EXPECT_EQ(found, (std::vector<std::int64_t>{0, 65024, 66048}));

  std::vector<std::int64_t> none;
  engine.fileLength = 511;
  EXPECT_FALSE(engine.FindRootEntries(&none));
}

TEST(IsRootEntryAt, LooksAtTheTwentyNameBytesOnly) {
  std::string bytes("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20);
  bytes += "anything after";
  EXPECT_TRUE(IsRootEntryAt(reinterpret_cast<const std::uint8_t*>(bytes.data())));
  bytes[18] = 'Y';
  EXPECT_FALSE(IsRootEntryAt(reinterpret_cast<const std::uint8_t*>(bytes.data())));
}

}  // namespace
}  // namespace wexolt
