#include "salvage/doc/rebuilt_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "support/compound_file_builder.h"
#include "support/independent_ole_reader.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "wordout/automation_word_processor.h"

namespace wexolt {
namespace {

using test_support::CompoundFileBuilder;
using test_support::IndependentReading;
using test_support::ReadWithIndependentReader;

constexpr std::uint8_t kStorage = 1;
constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;
constexpr std::int32_t kEnd = -2;

// The blank document's streams, as an independent reader sees them.
const IndependentReading& BlankDocument() {
  static const IndependentReading reading = [] {
    test_support::ScratchFolder folder;
    WriteBlankTemplate(folder / "blank.doc");
    return ReadWithIndependentReader(folder / "blank.doc");
  }();
  return reading;
}

std::string BlankStream(std::string_view name) {
  const test_support::IndependentStream* stream = BlankDocument().Find(name);
  return stream == nullptr ? std::string() : stream->bytes;
}

// The scratch files of an engine, by kind: rebuilt documents end in ".doc".
std::vector<std::string> ScratchFiles(bool rebuilt) {
  std::vector<std::string> paths;
  const std::string folder = GetDocScratchFolder();
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    const bool isDoc = entry.name.size() > 4 && entry.name.ends_with(".doc");
    if (entry.kind == platform::EntryKind::kFile && isDoc == rebuilt) {
      paths.push_back(folder + entry.name);
    }
  }
  return paths;
}

// An input whose sectors are told apart by their bytes, with a FAT set as the reader would load
// it, and an engine reading it as the repair routine leaves it before its scans.
class StreamRebuildTest : public testing::Test {
 protected:
  static constexpr std::int32_t kSectors = 24;

  StreamRebuildTest() : file_(CompoundFileBuilder::OffsetOf(kSectors)) {}

  void SetUp() override {
    engine_->templatePath = GetDocScratchFolder() + "template";
    WriteBlankTemplate(engine_->templatePath);
    engine_->outputFolder = output_.Path() + "/";
    engine_->sourcePath = inputs_ / "input.doc";
    // Every sector ends its own chain unless a test links it on.
    engine_->fatEntries.assign(kSectors, kEnd);
  }

  // A fresh engine, as each input gets one, set up again as above.
  void RenewEngine() {
    engine_.emplace(SystemWordProcessor());
    SetUp();
  }

  void Link(std::vector<std::int32_t> chain) {
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      engine_->fatEntries[static_cast<std::size_t>(chain[i])] = chain[i + 1];
    }
  }

  // Writes the input, opens it as the engine's source and scans the block at offset.
  bool Scan(std::int64_t offset) {
    test_support::WriteFileBytes(engine_->sourcePath, file_.Bytes());
    EXPECT_TRUE(engine_->sourceFile.Open(engine_->sourcePath, platform::OpenMode::kRead));
    engine_->fileLength = file_.Length();
    return engine_->ScanDirectory(offset, engine_->sourceFile);
  }

  std::string Sectors(std::int32_t first, std::int32_t count) const {
    std::string bytes;
    for (std::int32_t sector = first; sector < first + count; ++sector) {
      bytes += file_.PaddedSector(sector);
    }
    return bytes;
  }

  // A word processor that reads each rebuilt file as it is handed over (the engine deletes it
  // once the save was tried) and opens it or not as told.
  test_support::WordScript ReadingWord(bool opens) {
    test_support::WordScript script;
    script.opens = [this, opens](const std::string& path) {
      // The retry of a refused open hands the same file over again.
      if (handedOver_.empty() || handedOver_.back() != path) {
        handedOver_.push_back(path);
        readings_.push_back(ReadWithIndependentReader(path));
      }
      return opens;
    };
    return script;
  }

  // The one rebuilt document, as an independent reader saw it when it was handed over.
  IndependentReading OnlyRebuilt() {
    EXPECT_EQ(readings_.size(), 1u);
    return readings_.empty() ? IndependentReading{} : readings_.front();
  }

  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder inputs_;
  test_support::ScratchFolder output_;
  CompoundFileBuilder file_;
  std::optional<CDocRepair> engine_{std::in_place, SystemWordProcessor()};
  std::vector<std::string> handedOver_;
  std::vector<IndependentReading> readings_;
};

TEST_F(StreamRebuildTest, FoundStreamsReplaceTheBlankOnesAndTheRebuiltFileGoesToWord) {
  test_support::RecordingWord word(ReadingWord(true));
  // Directory block in sector 5; the streams' chains around it.
  const std::size_t block = CompoundFileBuilder::OffsetOf(5);
  file_.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
  file_.SetDirectoryEntry(block + 128, "WordDocument", kStream, 0);
  file_.SetDirectoryEntry(block + 256, "1Table", kStream, 2);
  file_.SetDirectoryEntry(block + 384, "Data", kStream, 6);
  file_.SetDirectoryEntry(block + 512, "0Table", kStream, 15);
  Link({0, 1});
  Link({2, 3, 4});
  Link({6, 7, 8, 9, 10, 11, 12, 13, 14});

  ASSERT_TRUE(Scan(static_cast<std::int64_t>(block)));

  const IndependentReading rebuilt = OnlyRebuilt();
  ASSERT_TRUE(rebuilt.opened) << rebuilt.diagnostics;
  // Shorter than the blank stream: the blank stream's own bytes follow the salvaged ones.
  const std::string wordDocument = BlankStream("WordDocument");
  ASSERT_EQ(wordDocument.size(), 4096u);
  ASSERT_NE(rebuilt.Find("WordDocument"), nullptr);
  EXPECT_EQ(rebuilt.Find("WordDocument")->bytes, Sectors(0, 2) + wordDocument.substr(1024));
  const std::string table = BlankStream("1Table");
  ASSERT_EQ(table.size(), 7629u);
  ASSERT_NE(rebuilt.Find("1Table"), nullptr);
  EXPECT_EQ(rebuilt.Find("1Table")->bytes, Sectors(2, 3) + table.substr(1536));
  // Longer than the blank stream: it grows to the salvaged length.
  ASSERT_NE(rebuilt.Find("Data"), nullptr);
  EXPECT_EQ(rebuilt.Find("Data")->bytes, Sectors(6, 9));
  // Missing from the blank document: made exactly as long as the copy.
  ASSERT_NE(rebuilt.Find("0Table"), nullptr);
  EXPECT_EQ(rebuilt.Find("0Table")->bytes, Sectors(15, 1));
  for (const char* untouched :
       {"\x05SummaryInformation", "\x05" "DocumentSummaryInformation", "\x01" "CompObj"}) {
    ASSERT_NE(rebuilt.Find(untouched), nullptr) << untouched;
    EXPECT_EQ(rebuilt.Find(untouched)->bytes, BlankStream(untouched)) << untouched;
  }

  // The rebuilt file is what the word processor opened; once saved it goes, and so do the stream
  // copies.
  ASSERT_EQ(handedOver_.size(), 1u);
  EXPECT_TRUE(handedOver_.front().ends_with(".doc"));
  const std::vector<std::string> calls = word.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "Documents.Open 1=BSTR:" + handedOver_.front() +
                          " 10=BOOL:-1 13=BOOL:-1 15=BOOL:-1"),
            calls.end());
  EXPECT_TRUE(ScratchFiles(true).empty());
  EXPECT_EQ(ScratchFiles(false), std::vector<std::string>{engine_->templatePath});
  EXPECT_EQ(test_support::ReadFileBytes(output_ / "input.doc"), word.Script().savedBytes);
}

// A stream shorter than the mini-stream cut-off lives in the mini stream, the chain of the root
// entry, and its start counts 64-byte sectors of it. Read as a sector of the file, the table stream
// would be some other stream's bytes, and the word processor would read garbage through it.
TEST_F(StreamRebuildTest, SmallStreamsAreCopiedOutOfTheMiniStream) {
  const struct {
    const char* what;
    std::vector<std::int32_t> miniStreamChain;  // linked in the FAT
    std::vector<std::int32_t> miniStreamSectors;  // as the copy should read them
  } cases[] = {
      {"the mini stream's chain is followed", {10, 11, 17, 18}, {10, 11, 17, 18}},
      {"a broken chain goes on with the next sector", {10, 11}, {10, 11, 12, 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    readings_.clear();
    handedOver_.clear();
    RenewEngine();
    Link(c.miniStreamChain);
    if (c.miniStreamChain.size() == 2) {
      engine_->fatEntries[11] = -1;
      Link({12, 13});
    }
    test_support::RecordingWord word(ReadingWord(false));
    const std::size_t block = CompoundFileBuilder::OffsetOf(5);
    file_.SetDirectoryEntry(block, "Root Entry", kRoot, 10);
    file_.SetDirectoryEntry(block + 128, "WordDocument", kStream, 0);
    file_.SetDirectoryEntrySize(block + 128, 4096);
    file_.SetDirectoryEntry(block + 256, "1Table", kStream, 3);
    file_.SetDirectoryEntrySize(block + 256, 300);
    // Taken as a sector of the file, this start would lie beyond the end.
    file_.SetDirectoryEntry(block + 384, "Data", kStream, 26);
    file_.SetDirectoryEntrySize(block + 384, 300);
    Link({0, 1, 2, 3, 4, 6, 7, 8});

    EXPECT_FALSE(Scan(static_cast<std::int64_t>(block)));
    engine_->sourceFile.Close();

    std::string miniStream;
    for (const std::int32_t sector : c.miniStreamSectors) {
      miniStream += file_.PaddedSector(sector);
    }
    const IndependentReading rebuilt = OnlyRebuilt();
    ASSERT_TRUE(rebuilt.opened) << rebuilt.diagnostics;
    ASSERT_NE(rebuilt.Find("1Table"), nullptr);
    EXPECT_EQ(rebuilt.Find("1Table")->bytes,
              miniStream.substr(3 * 64, 300) + BlankStream("1Table").substr(300));
    ASSERT_NE(rebuilt.Find("Data"), nullptr);
    EXPECT_EQ(rebuilt.Find("Data")->bytes,
              miniStream.substr(26 * 64, 300) + BlankStream("Data").substr(300));
    // A stream of the cut-off's size or more has sectors of its own.
    ASSERT_NE(rebuilt.Find("WordDocument"), nullptr);
    EXPECT_EQ(rebuilt.Find("WordDocument")->bytes.substr(0, 512 * 8),
              Sectors(0, 5) + Sectors(6, 3));
  }
}

// A chain that breaks is taken on as contiguous, passing over the sectors where the block's other
// streams, and its root entry's mini stream, start, up to the stream's declared size.
TEST_F(StreamRebuildTest, ABrokenChainRunsOnOverWhatOtherStreamsStartAtUpToItsSize) {
  test_support::RecordingWord word(ReadingWord(false));
  const std::size_t block = CompoundFileBuilder::OffsetOf(20);
  file_.SetDirectoryEntry(block, "Root Entry", kRoot, 10);
  file_.SetDirectoryEntry(block + 128, "WordDocument", kStream, 0);
  file_.SetDirectoryEntrySize(block + 128, 10 * 512 - 100);
  file_.SetDirectoryEntry(block + 256, "1Table", kStream, 3);
  file_.SetDirectoryEntrySize(block + 256, 5000);
  // A small stream lies in the mini stream: its start is no sector of the file.
  file_.SetDirectoryEntry(block + 384, "Data", kStream, 7);
  file_.SetDirectoryEntrySize(block + 384, 300);
  engine_->fatEntries[0] = -1;
  // As the reader leaves it: one place per sector, none reserved yet.
  engine_->reservedSectors.Reset(kSectors);

  EXPECT_FALSE(Scan(static_cast<std::int64_t>(block)));

  const IndependentReading rebuilt = OnlyRebuilt();
  ASSERT_TRUE(rebuilt.opened) << rebuilt.diagnostics;
  ASSERT_NE(rebuilt.Find("WordDocument"), nullptr);
  EXPECT_EQ(rebuilt.Find("WordDocument")->bytes,
            (Sectors(0, 3) + Sectors(4, 6) + Sectors(11, 1)).substr(0, 10 * 512 - 100));
}

TEST_F(StreamRebuildTest, OnlyAWordDocumentLeavesEveryOtherBlankStream) {
  file_.SetDirectoryEntry(0 + CompoundFileBuilder::OffsetOf(3), "WordDocument", kStream, 0);

  // The word processor refuses the rebuilt file: nothing is saved, and the file goes all the same.
  test_support::RecordingWord word(ReadingWord(false));
  EXPECT_FALSE(Scan(CompoundFileBuilder::OffsetOf(3)));
  EXPECT_TRUE(ScratchFiles(true).empty());

  const IndependentReading rebuilt = OnlyRebuilt();
  ASSERT_TRUE(rebuilt.opened) << rebuilt.diagnostics;
  EXPECT_EQ(rebuilt.Find("WordDocument")->bytes.substr(0, 512), Sectors(0, 1));
  EXPECT_EQ(rebuilt.Find("0Table"), nullptr);
  ASSERT_EQ(rebuilt.streams.size(), BlankDocument().streams.size());
  for (const test_support::IndependentStream& stream : BlankDocument().streams) {
    if (stream.path != "WordDocument") {
      ASSERT_NE(rebuilt.Find(stream.path), nullptr) << stream.path;
      EXPECT_EQ(rebuilt.Find(stream.path)->bytes, stream.bytes) << stream.path;
    }
  }
}

struct EntryCase {
  const char* description;
  std::vector<std::tuple<std::string, std::uint8_t, std::int32_t, std::uint16_t>> entries;
  // The first sector of the salvaged "1Table" or "WordDocument"; -1 when nothing is rebuilt.
  std::int32_t expectedStart;
};

// Names each case in the test list by its description, not by its raw bytes.
void PrintTo(const EntryCase& entryCase, std::ostream* out) { *out << entryCase.description; }

class ScanEntryRules : public StreamRebuildTest,
                       public testing::WithParamInterface<EntryCase> {};

TEST_P(ScanEntryRules, DecideWhatIsSalvaged) {
  const std::size_t block = CompoundFileBuilder::OffsetOf(20);
  std::size_t offset = block;
  for (const auto& [name, type, start, nameLength] : GetParam().entries) {
    file_.SetDirectoryEntry(offset, name, type, start,
                            nameLength == 0 ? std::optional<std::uint16_t>() : nameLength);
    offset += 128;
  }
  test_support::RecordingWord word(ReadingWord(false));
  EXPECT_FALSE(Scan(static_cast<std::int64_t>(block)));

  if (GetParam().expectedStart < 0) {
    EXPECT_TRUE(readings_.empty());
    return;
  }
  const IndependentReading reading = OnlyRebuilt();
  const test_support::IndependentStream* stream = reading.Find("1Table");
  if (stream == nullptr || stream->bytes == BlankStream("1Table")) {
    stream = reading.Find("WordDocument");
  }
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->bytes.substr(0, 512), Sectors(GetParam().expectedStart, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanEntryRules,
    testing::Values(
        EntryCase{"SectorZeroIsAStart", {{"WordDocument", kStream, 0, 26}}, 0},
        EntryCase{"MinusOneLeavesTheNameOpen",
                  {{"1Table", kStream, -1, 0}, {"1Table", kStream, 12, 0}}, 12},
        EntryCase{"MinusTwoTakesTheName",
                  {{"1Table", kStream, -2, 0}, {"1Table", kStream, 12, 0}}, -1},
        EntryCase{"FirstOfTwoWins", {{"1Table", kStream, 7, 0}, {"1Table", kStream, 12, 0}}, 7},
        EntryCase{"NameLength64IsPassedOver", {{"WordDocument", kStream, 4, 64}}, -1},
        EntryCase{"AStorageIsPassedOver", {{"WordDocument", kStorage, 4, 0}}, -1},
        EntryCase{"ARootIsPassedOver", {{"WordDocument", kRoot, 4, 0}}, -1},
        EntryCase{"LetterCaseCounts", {{"Worddocument", kStream, 4, 0}}, -1},
        EntryCase{"APrefixIsNotTheName", {{"WordDocumen", kStream, 4, 0}}, -1},
        EntryCase{"AStartBeyondTheFileSalvagesNothing", {{"WordDocument", kStream, 500, 0}},
                  -1}),
    [](const testing::TestParamInfo<EntryCase>& entryCase) { return entryCase.param.description; });

TEST_F(StreamRebuildTest, OnlyTheBlocksFirst512EntriesCount) {
  // The block read from sector 0 on holds 512 entries; an entry right after them is never looked
  // at.
  CompoundFileBuilder longFile(CompoundFileBuilder::OffsetOf(130));
  longFile.SetDirectoryEntry(CompoundFileBuilder::OffsetOf(0) + 65536, "WordDocument", kStream, 1);
  file_ = longFile;
  engine_->fatEntries.assign(130, kEnd);
  test_support::RecordingWord word(ReadingWord(false));
  EXPECT_FALSE(Scan(CompoundFileBuilder::OffsetOf(0)));
  EXPECT_TRUE(readings_.empty());

  // The same entry as the block's last one is found.
  longFile.SetDirectoryEntry(CompoundFileBuilder::OffsetOf(0) + 65536 - 128, "WordDocument",
                             kStream, 1);
  file_ = longFile;
  engine_->sourceFile.Close();
  EXPECT_FALSE(Scan(CompoundFileBuilder::OffsetOf(0)));
  EXPECT_EQ(readings_.size(), 1u);
}

TEST_F(StreamRebuildTest, ABlockThatWouldCopyWhatAnEarlierOneCopiedIsNotRebuiltAgain) {
  test_support::RecordingWord word(ReadingWord(false));
  const auto scanBlock = [&](std::int32_t sector, std::int32_t wordDocument,
                             std::int32_t table) {
    const std::size_t block = CompoundFileBuilder::OffsetOf(sector);
    file_.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
    file_.SetDirectoryEntry(block + 128, "WordDocument", kStream, wordDocument);
    file_.SetDirectoryEntry(block + 256, "1Table", kStream, table);
    engine_->sourceFile.Close();
    return Scan(static_cast<std::int64_t>(block));
  };

  EXPECT_FALSE(scanBlock(10, 2, kEnd));
  EXPECT_EQ(handedOver_.size(), 1u);
  // A table that would not be copied, whether its start is a mark or lies beyond the file, is
  // no table: the same rebuild, not made again.
  EXPECT_FALSE(scanBlock(12, 2, 9999));
  EXPECT_FALSE(scanBlock(14, 2, -7));
  EXPECT_EQ(handedOver_.size(), 1u);
  // Any other start copies something else.
  EXPECT_FALSE(scanBlock(16, 2, 3));
  EXPECT_FALSE(scanBlock(18, 3, kEnd));
  // The table's start at the very end of the file copies an empty table, which is something.
  EXPECT_FALSE(scanBlock(20, 2, kSectors));
  EXPECT_EQ(handedOver_.size(), 4u);
  EXPECT_TRUE(ScratchFiles(true).empty());
  EXPECT_EQ(ScratchFiles(false), std::vector<std::string>{engine_->templatePath});
}

TEST_F(StreamRebuildTest, RebuildWithoutTheBlankCopyGivesNothingAndKeepsTheStreamCopies) {
  const std::string copy = GetDocScratchFolder() + "stream copy";
  test_support::WriteFileBytes(copy, std::string(512, 'w'));

  EXPECT_EQ(engine_->RebuildDoc("", "", "", ""), "");
  engine_->templatePath = GetDocScratchFolder() + "missing template";
  EXPECT_EQ(engine_->RebuildDoc("", copy, "", ""), "");
  EXPECT_TRUE(platform::PathExists(copy));
}

TEST_F(StreamRebuildTest, AMissingStreamCopyLeavesTheBlankStreamAndIsStillCommitted) {
  const std::string table = GetDocScratchFolder() + "table copy";
  test_support::WriteFileBytes(table, std::string(100, 't'));

  const std::string rebuilt = engine_->RebuildDoc(table, GetDocScratchFolder() + "gone", "", "");
  ASSERT_FALSE(rebuilt.empty());
  EXPECT_FALSE(platform::PathExists(table));
  const IndependentReading reading = ReadWithIndependentReader(rebuilt);
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  EXPECT_EQ(reading.Find("1Table")->bytes, std::string(100, 't') + BlankStream("1Table").substr(100));
  EXPECT_EQ(reading.Find("WordDocument")->bytes, BlankStream("WordDocument"));
}

TEST(BlankTemplate, IsWrittenWholeAndOverAnExistingFile) {
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "blank", std::string(30000, 'x'));
  WriteBlankTemplate(folder / "blank");
  const std::string bytes = test_support::ReadFileBytes(folder / "blank");
  ASSERT_EQ(bytes.size(), 27136u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  // A path that cannot be created is passed over.
  WriteBlankTemplate(folder.Path() + "/no such folder/blank");
  EXPECT_FALSE(platform::PathExists(folder / "no such folder"));
}

}  // namespace
}  // namespace wexolt
