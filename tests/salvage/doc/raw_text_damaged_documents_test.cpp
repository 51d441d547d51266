// Raw text of office-written documents above 64 KiB, whose FAT sectors stand among the sectors of
// their text, damaged in the common ways: their text comes out, and none of the file's own tables.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/text_encoding.h"
#include "salvage/doc/doc_repair.h"
#include "support/private_temp_scope.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using enum RawTextMode;

namespace cf = compound_file;

struct Fixture {
  const char* name;
  bool wide;  // text stored as UTF-16, else one byte a character
};

const Fixture kFixtures[] = {{"large_letters_8bit.doc", false},
                             {"large_letters_utf16.doc", true}};

std::string FixtureBytes(const Fixture& fixture) {
  return test_support::ReadFileBytes(std::string(WEXOLT_TEST_FIXTURES_DIR) + "/" + fixture.name);
}

const std::uint8_t* At(const std::string& bytes, std::uint64_t offset) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
}

// The intact file's tables, read the plain way: the FAT sectors the header lists, the FAT, and
// the sectors of a chain.
struct IntactTables {
  explicit IntactTables(const std::string& file) : bytes(file) {
    const std::uint32_t count = platform::LoadLe32(At(bytes, cf::kFatSectorCountOffset));
    for (std::uint32_t k = 0; k < count && k < cf::kHeaderDifatCount; ++k) {
      fatSectors.push_back(platform::LoadLe32Signed(At(bytes, cf::kHeaderDifatOffset + 4 * k)));
    }
    for (const std::int32_t sector : fatSectors) {
      for (std::uint32_t i = 0; i < cf::kEntriesPerSector; ++i) {
        fat.push_back(platform::LoadLe32Signed(At(bytes, cf::SectorOffset(sector) + 4 * i)));
      }
    }
  }

  std::vector<std::int32_t> Chain(std::int32_t sector) const {
    std::vector<std::int32_t> chain;
    while (sector >= 0 && static_cast<std::size_t>(sector) < fat.size() &&
           chain.size() < fat.size()) {
      chain.push_back(sector);
      sector = fat[static_cast<std::size_t>(sector)];
    }
    return chain;
  }

  std::vector<std::int32_t> DirectorySectors() const {
    return Chain(platform::LoadLe32Signed(At(bytes, cf::kFirstDirectorySectorOffset)));
  }

  // A stream of the root, found by its name in the directory.
  std::string Stream(std::u16string_view name) const {
    for (const std::int32_t sector : DirectorySectors()) {
      for (std::uint32_t e = 0; e < cf::kEntriesPerDirectorySector; ++e) {
        const std::uint8_t* entry =
            At(bytes, cf::SectorOffset(sector) + e * cf::kDirectoryEntrySize);
        const std::size_t units = platform::LoadLe16(entry + cf::kEntryNameLengthOffset) / 2;
        std::u16string entryName;
        for (std::size_t u = 0; u + 1 < units; ++u) {
          entryName += static_cast<char16_t>(platform::LoadLe16(entry + 2 * u));
        }
        if (entryName != name) continue;
        std::string stream;
        const std::int32_t start = platform::LoadLe32Signed(entry + cf::kEntryStartSectorOffset);
        for (const std::int32_t s : Chain(start)) {
          stream.append(bytes, cf::SectorOffset(s), cf::kSectorSize);
        }
        stream.resize(platform::LoadLe32(entry + cf::kEntrySizeOffset));
        return stream;
      }
    }
    return {};
  }

  const std::string& bytes;
  std::vector<std::int32_t> fatSectors;
  std::vector<std::int32_t> fat;
};

// The document's main text as UTF-8: where the file information block says it starts and how many
// characters it has (the fixtures hold one piece of text).
std::string DocumentText(const Fixture& fixture, const std::string& file) {
  const std::string stream = IntactTables(file).Stream(u"WordDocument");
  constexpr std::size_t kTextStartOffset = 0x18;
  constexpr std::size_t kTextLengthOffset = 0x4C;
  const std::uint32_t start = platform::LoadLe32(At(stream, kTextStartOffset));
  const std::uint32_t characters = platform::LoadLe32(At(stream, kTextLengthOffset));
  if (fixture.wide) {
    return platform::Utf16LeToUtf8(At(stream, start), 2 * characters);
  }
  return platform::Windows1252ToUtf8(std::string_view(stream).substr(start, characters));
}

// Controls and runs of white space as one space, as raw text and the document's text write line
// and paragraph ends, fields and tabs differently.
std::string Normalized(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool space = static_cast<unsigned char>(c) <= ' ';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return out;
}

enum class Damage { kNone, kHeaderZeroed, kFatZeroed, kDirectoryZeroed };

struct DamageCase {
  const char* name;
  Damage damage;
};

const DamageCase kDamages[] = {{"intact", Damage::kNone},
                               {"first 512 bytes zeroed", Damage::kHeaderZeroed},
                               {"every FAT sector zeroed", Damage::kFatZeroed},
                               {"every directory sector zeroed", Damage::kDirectoryZeroed}};

std::string Damaged(const std::string& file, Damage damage) {
  std::string damaged = file;
  const IntactTables tables(file);
  const auto zeroSectors = [&](const std::vector<std::int32_t>& sectors) {
    for (const std::int32_t sector : sectors) {
      damaged.replace(cf::SectorOffset(sector), cf::kSectorSize, cf::kSectorSize, '\0');
    }
  };
  switch (damage) {
    case Damage::kNone:
      break;
    case Damage::kHeaderZeroed:
      damaged.replace(0, cf::kHeaderSize, cf::kHeaderSize, '\0');
      break;
    case Damage::kFatZeroed:
      zeroSectors(tables.fatSectors);
      break;
    case Damage::kDirectoryZeroed:
      zeroSectors(tables.DirectorySectors());
      break;
  }
  return damaged;
}

class RawTextOfDamagedDocuments : public testing::Test {
 protected:
  std::string RawText(const std::string& bytes, RawTextMode mode) {
    const std::string path = folder_ / "damaged.doc";
    test_support::WriteFileBytes(path, bytes);
    CDocRepair repair;
    EXPECT_TRUE(repair.sourceFile.Open(path, platform::OpenMode::kRead));
    repair.fileLength = repair.sourceFile.Length();
    const std::string scratch = repair.ExtractRawText(mode);
    std::string text = test_support::ReadFileBytes(scratch);
    platform::RemoveFile(scratch);
    return text;
  }

  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder folder_;
};

constexpr std::size_t kForeignRun = 64;

// The first stretch of kForeignRun bytes of the text that the document's text does not hold, with
// what follows it; "" when there is none. Both texts normalized.
std::string FirstForeignRun(std::string_view text, std::string_view documentText) {
  std::unordered_set<std::string_view> held;
  for (std::size_t at = 0; at + kForeignRun <= documentText.size(); ++at) {
    held.insert(documentText.substr(at, kForeignRun));
  }
  for (std::size_t at = 0; at + kForeignRun <= text.size(); ++at) {
    if (!held.contains(text.substr(at, kForeignRun))) {
      return std::string(text.substr(at, 2 * kForeignRun));
    }
  }
  return {};
}

constexpr std::string_view kFirstWords = "Quarterly report of the harbour council Paragraph 1. ";

// Around the text stand the strings of the file's other streams: before it the names and property
// sets of the small streams, after it the packed readings of the document's formatting tables.
// Each is a few hundred characters, where the compound file's tables gave thousands.
constexpr std::size_t kLongestSurrounding = 512;

// The names of the directory entries, and a FAT sector whose entries count up read as text.
const std::string_view kTableReadings[] = {"Root Entry", "WordDocument", "SummaryInformation",
                                           "!\"#$%&'()*+,-./0123"};

// The raw text before the document's first words, from them to its last words, and after those.
struct SplitText {
  std::string leadIn;
  std::string text;
  std::string tail;
};

SplitText SplitAroundText(const std::string& raw, std::string_view documentText) {
  const std::string_view lastWords = documentText.substr(documentText.size() - kForeignRun);
  const std::size_t first = raw.find(kFirstWords);
  const std::size_t last = raw.rfind(lastWords);
  if (first == std::string::npos || last == std::string::npos || last < first) {
    return {raw, "", ""};
  }
  const std::size_t end = last + lastWords.size();
  return {raw.substr(0, first), raw.substr(first, end - first), raw.substr(end)};
}

TEST_F(RawTextOfDamagedDocuments, HoldTheirWholeTextAndNoneOfTheFilesTables) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string file = FixtureBytes(fixture);
    ASSERT_GT(file.size(), 65536u);
    const std::string documentText = Normalized(DocumentText(fixture, file));
    ASSERT_EQ(documentText.substr(0, kFirstWords.size()), kFirstWords);
    for (const DamageCase& d : kDamages) {
      SCOPED_TRACE(d.name);
      const std::string damaged = Damaged(file, d.damage);
      for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const SplitText raw = SplitAroundText(Normalized(RawText(damaged, mode)), documentText);
        // The text's blocks lie untouched by each damage: all of it comes out, and nothing of the
        // FAT sectors among them.
        EXPECT_EQ(raw.text.size(), documentText.size());
        EXPECT_EQ(FirstForeignRun(raw.text, documentText), "");
        for (const std::string& around : {raw.leadIn, raw.tail}) {
          EXPECT_LE(around.size(), kLongestSurrounding) << around;
          for (const std::string_view table : kTableReadings) {
            EXPECT_EQ(around.find(table), std::string::npos) << table;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace wexolt
