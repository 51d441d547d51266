/*
 * Tests the compound-file storage against a small file built byte by byte in SmallCompoundFile,
 * which each CompoundStorageTest writes afresh into a scratch folder. Each test opens the file
 * through CompoundStorage, opens or creates streams, and writes, then commits or simply releases
 * them. The result is checked twice. Reread requires both the storage and an independent reader to
 * accept the file and returns the streams as that reader sees them. ReadDirectory and
 * CheckRedBlack read the directory bytes directly to check entry numbers, kept fields and the
 * red-black order of the root's children. Further tests cover refusals, size limits, failing
 * writes, and every cut or flipped byte of the header and tables.
 */
#include "platform/compound_storage/compound_storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/compound_storage/compound_storage_tree.h"
#include "platform/little_endian.h"
#include "platform/write_failures.h"
#include "support/independent_ole_reader.h"
#include "support/scratch_folder.h"
#include "support/write_fault.h"

namespace wexolt::platform {
namespace {

namespace cf = compound_file;
using test_support::IndependentReading;
using test_support::ReadFileBytes;
using test_support::ReadWithIndependentReader;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// FAT value that closes a sector chain; it is also where the header's DIFAT link and the directory
// walk in ReadDirectory stop.
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
// FAT value of an unused sector; the FAT and mini FAT are filled with 0xFF bytes, so every slot
// not set is free.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
// Value of an absent sibling or child link; it equals kFree but is named apart for its meaning.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// FAT value written for the FAT's own sector, 27.
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;

// ---------------------------------------------------------------------------------------------
// A small compound file built byte by byte: two regular streams, a mini stream, and a storage
// with a stream of its own.
//
//   entry 0  Root Entry     root, class id {00020906-0000-0000-C000-000000000046}, child 3
//   entry 1  WordDocument   4,096 bytes, sectors 0-7           (right of 4, red)
//   entry 2  1Table         7,629 bytes, sectors 8-22          (left of 3)
//   entry 3  \1CompObj        121 bytes, mini sectors 0-1      (top of the root's tree)
//   entry 4  ObjectPool     storage with a class id and times, child 5
//   entry 5  \3Inner          100 bytes, mini sectors 2-3
//   sector 23 mini stream, 24 mini FAT, 25-26 directory, 27 FAT.

const std::u16string kRootName = u"Root Entry";
// The root's class id in the text form the independent reader gives; Reread checks it after every
// rewrite.
const std::string kRootClsid = "00020906-0000-0000-C000-000000000046";

// Fills size bytes from the offset and the seed, so different streams hold different bytes and a
// moved or swapped sector shows. For seed 1 the bytes start 31, 38, 45. The i / 251 term shifts
// the run after 251 bytes so it does not repeat every 256.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + seed * 31 + i / 251) & 0xFF);
  }
  return bytes;
}

// The sizes cover one exact multiple of 512, one that ends mid-sector, and two small enough for
// the mini stream.
const std::string kWordDocument = Pattern(4096, 1);
const std::string kTable = Pattern(7629, 2);
const std::string kCompObj = Pattern(121, 3);
const std::string kInner = Pattern(100, 4);

// Writes value little-endian at offset; the caller must keep offset + 2 within bytes.
void Put16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  StoreLe16(reinterpret_cast<std::uint8_t*>(bytes.data() + offset), value);
}

void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  StoreLe32(reinterpret_cast<std::uint8_t*>(bytes.data() + offset), value);
}

// Reads a little-endian 32-bit value; offset + 4 must lie within bytes.
std::uint32_t Get32(const std::string& bytes, std::size_t offset) {
  return LoadLe32(reinterpret_cast<const std::uint8_t*>(bytes.data() + offset));
}

// One directory entry as SmallCompoundFile lays it out; type, colour and links are written exactly
// as given, so the fixture alone decides the tree's shape.
struct FixtureEntry {
  std::u16string name;
  std::uint8_t type;
  std::uint8_t color;
  std::uint32_t left, right, child, start, size;
  std::uint8_t extras;  // seeds class id, state bits and times; 0 leaves them zero
};

// Builds one entry: the name as little-endian UTF-16 units, then the name length in bytes with a
// two-byte terminator counted ("1Table" gives 14), then type, colour and links.
std::string EntryBytes(const FixtureEntry& entry) {
  std::string bytes(cf::kDirectoryEntrySize, '\0');
  for (std::size_t i = 0; i < entry.name.size(); ++i) {
    Put16(bytes, 2 * i, entry.name[i]);
  }
  Put16(bytes, cf::kEntryNameLengthOffset, static_cast<std::uint16_t>(2 * entry.name.size() + 2));
  bytes[cf::kEntryTypeOffset] = static_cast<char>(entry.type);
  bytes[cf::kEntryColorOffset] = static_cast<char>(entry.color);
  Put32(bytes, cf::kEntryLeftSiblingOffset, entry.left);
  Put32(bytes, cf::kEntryRightSiblingOffset, entry.right);
  Put32(bytes, cf::kEntryChildOffset, entry.child);
  // When extras is non-zero, every byte from the class id to the start sector becomes extras plus
  // its offset, cut to a byte, so each entry's class id, state bits and times are distinct and a
  // rewrite that lost them would show.
  for (std::size_t i = cf::kEntryClsidOffset; entry.extras != 0 && i < cf::kEntryStartSectorOffset;
       ++i) {
    bytes[i] = static_cast<char>(entry.extras + i);
  }
  Put32(bytes, cf::kEntryStartSectorOffset, entry.start);
  Put32(bytes, cf::kEntrySizeOffset, entry.size);
  return bytes;
}

// Assembles the layout drawn above: a 512-byte header followed by sectors 0 to 27, where sector n
// starts at byte (n + 1) * 512.
std::string SmallCompoundFile() {
  std::string file(29 * cf::kSectorSize, '\0');
  std::string header(cf::kHeaderSize, '\0');
  header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  Put16(header, 24, 0x3E);
  Put16(header, 26, 3);
  Put16(header, 28, 0xFFFE);
  Put16(header, 30, 9);
  Put16(header, 32, 6);
  Put32(header, 44, 1);   // FAT sectors
  Put32(header, 48, 25);  // first directory sector
  Put32(header, 56, 4096);
  Put32(header, 60, 24);  // first mini FAT sector
  Put32(header, 64, 1);
  Put32(header, 68, kEnd);
  // Of the header's 109 FAT-sector slots only the first names a sector, 27; the rest stay free, so
  // no DIFAT sector is needed.
  for (std::size_t i = 0; i < 109; ++i) {
    Put32(header, 76 + 4 * i, i == 0 ? 27 : kFree);
  }
  file.replace(0, header.size(), header);
  const auto sector = [](std::size_t n) { return (n + 1) * cf::kSectorSize; };
  file.replace(sector(0), kWordDocument.size(), kWordDocument);
  file.replace(sector(8), kTable.size(), kTable);
  // The mini stream sits in sector 23 in 64-byte mini sectors: CompObj fills mini sectors 0 and 1,
  // and Inner starts at byte 128, which is mini sector 2.
  file.replace(sector(23), kCompObj.size(), kCompObj);
  file.replace(sector(23) + 128, kInner.size(), kInner);

  // Mini FAT chains 0 to 1 for CompObj and 2 to 3 for Inner, each closed by kEnd; all other slots
  // stay free.
  std::string miniFat(cf::kSectorSize, '\xFF');
  Put32(miniFat, 0, 1);
  Put32(miniFat, 4, kEnd);
  Put32(miniFat, 8, 3);
  Put32(miniFat, 12, kEnd);
  file.replace(sector(24), miniFat.size(), miniFat);

  // Entry 3 tops the root's tree, with 2 on its left and 4 on its right; 1 hangs right of 4 as the
  // only red node, so both sides count two black nodes. The root's size of 256 covers the four
  // mini sectors in use.
  const std::vector<FixtureEntry> entries = {
      {kRootName, 5, 1, kNone, kNone, 3, 23, 256, 0x10},
      {u"WordDocument", 2, 0, kNone, kNone, kNone, 0, 4096, 0},
      {u"1Table", 2, 1, kNone, kNone, kNone, 8, 7629, 0},
      {u"\x01" u"CompObj", 2, 1, 2, 4, kNone, 0, 121, 0},
      {u"ObjectPool", 1, 1, kNone, 1, 5, 0, 0, 0x40},
      {u"\x03" u"Inner", 2, 1, kNone, kNone, kNone, 2, 100, 0},
  };
  // Two directory sectors hold eight entries; the two past the fixture's six are written as unused
  // ones.
  for (std::size_t i = 0; i < 8; ++i) {
    const std::string bytes = i < entries.size()
                                  ? EntryBytes(entries[i])
                                  : EntryBytes({u"", 0, 0, kNone, kNone, kNone, 0, 0, 0});
    file.replace(sector(25) + i * cf::kDirectoryEntrySize, bytes.size(), bytes);
  }
  // Replaces the root's seeded class id with 16 fixed bytes, which Reread expects to read back as
  // kRootClsid; the seeded state bits and times stay as they are.
  const char kClsid[] = "\x06\x09\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
  file.replace(sector(25) + cf::kEntryClsidOffset, 16, kClsid, 16);
  // Unused entries carry no name length.
  for (std::size_t i = entries.size(); i < 8; ++i) {
    // EntryBytes wrote a length of 2 for the empty name; this sets it back to 0.
    Put16(file, sector(25) + i * cf::kDirectoryEntrySize + cf::kEntryNameLengthOffset, 0);
  }

  // A single FAT sector covers sectors 0 to 127 and starts out all free before the chains are set.
  std::string fat(cf::kSectorSize, '\xFF');
  // Links first through first + count - 1 in order and closes the last with kEnd; chain(25, 2)
  // gives 25, then 26, then the end.
  const auto chain = [&fat](std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t s = first; s < first + count; ++s) {
      Put32(fat, 4 * s, s + 1 == first + count ? kEnd : s + 1);
    }
  };
  chain(0, 8);
  chain(8, 15);
  chain(23, 1);
  chain(24, 1);
  chain(25, 2);
  Put32(fat, 4 * 27, kFatMark);
  file.replace(sector(27), fat.size(), fat);
  return file;
}

// ---------------------------------------------------------------------------------------------
// A reader of our own for the directory of a file held in memory, to look at what the
// independent reader does not report: entry numbers, links, colours, class ids and times.

struct ReadEntry {
  std::string bytes;
  std::u16string name;
  std::uint8_t type = 0;
  std::uint8_t color = 0;
  std::uint32_t left = kNone, right = kNone, child = kNone;
};

// Follows the file's own FAT instead of the storage code. FAT sector numbers come from the
// header's 109 slots, then from DIFAT sectors of 127 numbers plus a link to the next one, until
// fatCount are known.
std::vector<ReadEntry> ReadDirectory(const std::string& file) {
  std::vector<std::uint32_t> fatSectors;
  const std::uint32_t fatCount = Get32(file, cf::kFatSectorCountOffset);
  for (std::uint32_t i = 0; i < fatCount && i < 109; ++i) {
    fatSectors.push_back(Get32(file, 76 + 4 * i));
  }
  for (std::uint32_t difat = Get32(file, cf::kFirstDifatSectorOffset);
       fatSectors.size() < fatCount && difat != kEnd;) {
    const std::size_t at = (difat + std::size_t{1}) * cf::kSectorSize;
    for (std::uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i) {
      fatSectors.push_back(Get32(file, at + 4 * i));
    }
    difat = Get32(file, at + 4 * 127);
  }
  // Each FAT sector holds 128 four-byte values, so the successor of sector s is in FAT sector s /
  // 128, slot s % 128; at() throws if s lies beyond the FAT.
  const auto next = [&](std::uint32_t s) {
    return Get32(file, (fatSectors.at(s / 128) + std::size_t{1}) * cf::kSectorSize + 4 * (s % 128));
  };
  std::vector<ReadEntry> entries;
  for (std::uint32_t s = Get32(file, cf::kFirstDirectorySectorOffset); s != kEnd; s = next(s)) {
    // Each 512-byte directory sector yields four 128-byte entries, unused ones included.
    for (std::size_t i = 0; i < 4; ++i) {
      ReadEntry entry;
      entry.bytes = file.substr((s + std::size_t{1}) * cf::kSectorSize + i * 128, 128);
      const std::uint16_t nameBytes =
          LoadLe16(reinterpret_cast<const std::uint8_t*>(entry.bytes.data() + 64));
      // The stored length counts the terminator, so 14 bytes give six units; at < 62 caps a
      // damaged length at 31 units.
      for (std::size_t at = 0; at + 2 < nameBytes && at < 62; at += 2) {
        entry.name.push_back(
            LoadLe16(reinterpret_cast<const std::uint8_t*>(entry.bytes.data() + at)));
      }
      entry.type = static_cast<std::uint8_t>(entry.bytes[cf::kEntryTypeOffset]);
      entry.color = static_cast<std::uint8_t>(entry.bytes[cf::kEntryColorOffset]);
      entry.left = Get32(entry.bytes, cf::kEntryLeftSiblingOffset);
      entry.right = Get32(entry.bytes, cf::kEntryRightSiblingOffset);
      entry.child = Get32(entry.bytes, cf::kEntryChildOffset);
      entries.push_back(entry);
    }
    // Keeps a looping directory chain from growing the list without end.
    if (entries.size() > 100000) {
      ADD_FAILURE() << "directory chain does not end";
      break;
    }
  }
  return entries;
}

// Compound-file name order, upper-casing ASCII and Latin-1 letters only: the names the tests
// use stay within them.
bool NameBefore(const std::u16string& a, const std::u16string& b) {
  // Length decides first, so "zz" sorts before "Data", and "Data" before "ZZZ".
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  const auto upper = [](char16_t c) -> char16_t {
    // Latin-1 small letters from 0xE0 to 0xFE, bar 0xF7, are raised by 0x20 like ASCII, so 'ä'
    // compares equal to 'Ä'.
    const bool small = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    return small ? static_cast<char16_t>(c - 0x20) : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) {
      return upper(a[i]) < upper(b[i]);
    }
  }
  return false;
}

// Checks a red-black tree of entries below top: the black count of every path (returned), no
// red node with a red child, links in range; appends the entries in order.
int CheckRedBlack(const std::vector<ReadEntry>& entries, std::uint32_t node,
                  std::vector<std::uint32_t>* inOrder, int depth = 0) {
  // An absent link counts as one black leaf, so a single black node with no children returns 2.
  if (node == kNone) {
    return 1;
  }
  // The 0 returned here also breaks the black-count match one level up; the depth limit of 64
  // catches a cycle.
  if (node >= entries.size() || depth > 64) {
    ADD_FAILURE() << "link " << node << " leads outside the directory or loops";
    return 0;
  }
  const ReadEntry& entry = entries[node];
  for (const std::uint32_t child : {entry.left, entry.right}) {
    if (entry.color == cf::kRedColor && child != kNone && child < entries.size()) {
      EXPECT_EQ(entries[child].color, cf::kBlackColor) << "red node " << node << " has a red child";
    }
  }
  const int left = CheckRedBlack(entries, entry.left, inOrder, depth + 1);
  // Left subtree, then the node, then the right subtree, so the entries come out in tree order.
  inOrder->push_back(node);
  const int right = CheckRedBlack(entries, entry.right, inOrder, depth + 1);
  EXPECT_EQ(left, right) << "black counts differ below " << node;
  return left + (entry.color == cf::kBlackColor ? 1 : 0);
}

// The root's children of a file, checked to form a valid red-black tree in name order.
std::vector<std::u16string> CheckedRootChildren(const std::vector<ReadEntry>& entries) {
  std::vector<std::uint32_t> inOrder;
  const std::uint32_t top = entries.at(0).child;
  if (top != kNone) {
    EXPECT_EQ(entries.at(top).color, cf::kBlackColor) << "the tree's root is red";
  }
  CheckRedBlack(entries, top, &inOrder);
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < inOrder.size(); ++i) {
    names.push_back(entries[inOrder[i]].name);
    // Each name must sort strictly before the next, which also rules out two equal names.
    if (i > 0) {
      EXPECT_TRUE(NameBefore(entries[inOrder[i - 1]].name, entries[inOrder[i]].name))
          << "entries " << inOrder[i - 1] << " and " << inOrder[i] << " are out of order";
    }
  }
  return names;
}

// ---------------------------------------------------------------------------------------------

class CompoundStorageTest : public testing::Test {
 protected:
  // Every test starts from the untouched fixture, so what one test writes never reaches another.
  void SetUp() override {
    original_ = SmallCompoundFile();
    WriteFileBytes(path_, original_);
  }

  std::unique_ptr<CompoundStorage> OpenStorage() {
    StorageStatus status = StorageStatus::kInvalidFile;
    auto storage = CompoundStorage::Open(path_, &status);
    EXPECT_EQ(status, StorageStatus::kOk);
    EXPECT_NE(storage, nullptr);
    return storage;
  }

  // Opens a root stream or, with create set, creates one; the status starts at kInvalidFile, so a
  // call that never sets it fails the check.
  static std::unique_ptr<CompoundStream> Stream(CompoundStorage& storage, const std::string& name,
                                                bool create = false) {
    StorageStatus status = StorageStatus::kInvalidFile;
    auto stream = create ? storage.CreateStream(name, &status) : storage.OpenStream(name, &status);
    EXPECT_EQ(status, StorageStatus::kOk) << name;
    EXPECT_NE(stream, nullptr) << name;
    return stream;
  }

  // True only when both the seek and the whole write succeed.
  static bool WriteAt(CompoundStream& stream, std::uint64_t offset, const std::string& bytes) {
    return stream.Seek(offset) && stream.Write(bytes.data(), bytes.size());
  }

  // The file as the independent reader sees it, after our own reader accepted it again.
  IndependentReading Reread() {
    StorageStatus status = StorageStatus::kInvalidFile;
    // Opening and releasing here proves the storage accepts its own rewritten file before the
    // independent reader looks at it.
    EXPECT_NE(CompoundStorage::Open(path_, &status), nullptr);
    EXPECT_EQ(status, StorageStatus::kOk);
    IndependentReading reading = ReadWithIndependentReader(path_);
    EXPECT_TRUE(reading.opened) << reading.diagnostics;
    EXPECT_EQ(reading.rootClsid, kRootClsid);
    return reading;
  }

  static void ExpectStream(const IndependentReading& reading, const std::string& path,
                           const std::string& bytes) {
    const test_support::IndependentStream* stream = reading.Find(path);
    ASSERT_NE(stream, nullptr) << path;
    EXPECT_EQ(stream->size, bytes.size()) << path;
    EXPECT_TRUE(stream->bytes == bytes) << path << " holds other bytes";
  }

  ScratchFolder folder_;
  // folder_ is declared first, so the folder exists before path_ is built from it.
  std::string path_ = folder_ / "rebuilt.doc";
  std::string original_;
};

TEST_F(CompoundStorageTest, TheFixtureIsAValidCompoundFile) {
  const IndependentReading reading = Reread();
  // Four streams: the root and ObjectPool are storages and are not counted.
  EXPECT_EQ(reading.streams.size(), 4u);
  ExpectStream(reading, "WordDocument", kWordDocument);
  ExpectStream(reading, "1Table", kTable);
  ExpectStream(reading, "\x01" "CompObj", kCompObj);
  ExpectStream(reading, "ObjectPool/\x03" "Inner", kInner);
}

TEST_F(CompoundStorageTest, OpenReportsWhyAFileCannotBeOpened) {
  std::string sectorShift12 = original_;
  Put16(sectorShift12, cf::kSectorShiftOffset, 12);
  std::string version4 = original_;
  Put16(version4, cf::kMajorVersionOffset, 4);
  std::string directoryLoop = original_;  // directory sector 26 links back to 25
  // The FAT's sector 27 starts at byte 28 * 512; its slot 26 turns the directory chain 25, 26 into
  // a loop back to 25.
  Put32(directoryLoop, 28 * 512 + 4 * 26, 25);
  std::string streamTooLong = original_;  // 1Table claims more sectors than the file has
  // Directory sector 25 starts at byte 26 * 512, and its entry 2 is 1Table.
  Put32(streamTooLong, 26 * 512 + 2 * 128 + cf::kEntrySizeOffset, 40000);
  std::string treeLoop = original_;       // WordDocument's right sibling is the tree's top
  // Entry 3's right link leads to 4, whose right leads to 1, which now leads back to 3.
  Put32(treeLoop, 26 * 512 + 1 * 128 + cf::kEntryRightSiblingOffset, 3);

  const struct {
    const char* what;
    std::string bytes;
    StorageStatus expected;
  } cases[] = {
      {"text", "not a compound file at all", StorageStatus::kInvalidFile},
      {"header only", original_.substr(0, 512), StorageStatus::kInvalidFile},
      {"4096-byte sectors", sectorShift12, StorageStatus::kInvalidFile},
      {"major version 4", version4, StorageStatus::kInvalidFile},
      {"directory chain loop", directoryLoop, StorageStatus::kInvalidFile},
      {"stream beyond the file", streamTooLong, StorageStatus::kInvalidFile},
      {"tree loop", treeLoop, StorageStatus::kInvalidFile},
  };
  // Each case must be refused with its own status and leave the file's bytes untouched.
  for (const auto& c : cases) {
    WriteFileBytes(path_, c.bytes);
    StorageStatus status = StorageStatus::kOk;
    EXPECT_EQ(CompoundStorage::Open(path_, &status), nullptr) << c.what;
    EXPECT_EQ(status, c.expected) << c.what;
    EXPECT_EQ(ReadFileBytes(path_), c.bytes) << c.what << " was changed";
  }

  StorageStatus status = StorageStatus::kOk;
  EXPECT_EQ(CompoundStorage::Open(folder_ / "missing.doc", &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kFileNotFound);
  // A folder is reported as an invalid file, not as a missing one.
  EXPECT_EQ(CompoundStorage::Open(folder_.Path(), &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kInvalidFile);
}

TEST_F(CompoundStorageTest, ASecondOpenerIsRefusedWhileTheFirstHoldsTheFile) {
  auto first = OpenStorage();
  StorageStatus status = StorageStatus::kOk;
  EXPECT_EQ(CompoundStorage::Open(path_, &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kAccessDenied);
  // Still refused after the holder wrote a new file in the old one's place.
  auto stream = Stream(*first, "1Table");
  // One byte written and then committed makes the holder write its file anew while it still holds
  // it.
  ASSERT_TRUE(WriteAt(*stream, 0, "x"));
  stream.reset();
  ASSERT_TRUE(first->Commit());
  EXPECT_EQ(CompoundStorage::Open(path_, &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kAccessDenied);
  first.reset();
  EXPECT_NE(CompoundStorage::Open(path_, &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kOk);
}

TEST_F(CompoundStorageTest, OpenStreamFindsRootStreamsWithoutRegardToCase) {
  auto storage = OpenStorage();
  StorageStatus status = StorageStatus::kOk;
  // Inner lies under ObjectPool rather than at the root, ObjectPool is a storage, and empty or
  // slash-separated names are not treated as paths.
  for (const char* missing : {"0Table", "\x03" "Inner", "ObjectPool", "", "a/b"}) {
    EXPECT_EQ(storage->OpenStream(missing, &status), nullptr) << missing;
    EXPECT_EQ(status, StorageStatus::kFileNotFound) << missing;
  }
  auto stream = Stream(*storage, "worddocument");
  // A stream that is already open is refused under any spelling of its name until it is released.
  EXPECT_EQ(storage->OpenStream("WordDocument", &status), nullptr);
  EXPECT_EQ(status, StorageStatus::kAccessDenied);
  stream.reset();
  EXPECT_NE(storage->OpenStream("WORDDOCUMENT", &status), nullptr);
  storage.reset();
  // Nothing was written, so the file was not rewritten either.
  EXPECT_EQ(ReadFileBytes(path_), original_);
}

TEST_F(CompoundStorageTest, AShorterWriteKeepsTheStreamsLengthAndTail) {
  // 1,536 bytes are three sectors, well short of 1Table's 7,629.
  const std::string salvaged = Pattern(1536, 9);
  {
    auto storage = OpenStorage();
    auto stream = Stream(*storage, "1Table");
    ASSERT_TRUE(WriteAt(*stream, 0, salvaged));
    ASSERT_TRUE(stream->Commit());
    stream.reset();
    ASSERT_TRUE(storage->Commit());
  }
  const IndependentReading reading = Reread();
  EXPECT_EQ(reading.streams.size(), 4u);
  ExpectStream(reading, "1Table", salvaged + kTable.substr(1536));
  ExpectStream(reading, "WordDocument", kWordDocument);
  ExpectStream(reading, "\x01" "CompObj", kCompObj);
  ExpectStream(reading, "ObjectPool/\x03" "Inner", kInner);

  // Entry numbers, names, class ids, state bits and times stay; so does the storage's subtree.
  const std::vector<ReadEntry> before = ReadDirectory(original_);
  const std::vector<ReadEntry> after = ReadDirectory(ReadFileBytes(path_));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Bytes 0 to 66 hold the name, its length and the type; 80 to 115 hold the class id, state
    // bits and times. The colour and links between them may change when the tree is rebuilt.
    EXPECT_EQ(after[i].bytes.substr(0, 67), before[i].bytes.substr(0, 67)) << "entry " << i;
    EXPECT_EQ(after[i].bytes.substr(80, 36), before[i].bytes.substr(80, 36)) << "entry " << i;
  }
  // ObjectPool still leads to Inner, and Inner's name length, type, colour and links are
  // unchanged.
  EXPECT_EQ(after[4].child, 5u);
  EXPECT_EQ(after[5].bytes.substr(64, 16), before[5].bytes.substr(64, 16));
}

TEST_F(CompoundStorageTest, StreamsGrowAcrossTheMiniStreamCutoffAndGapsReadAsZeros) {
  const std::string grown = Pattern(5000, 5);
  const std::string tail = Pattern(10, 6);
  {
    auto storage = OpenStorage();
    auto compObj = Stream(*storage, "\x01" "CompObj");
    // 5,000 bytes pass the cutoff, so CompObj must move from the mini stream into regular sectors.
    ASSERT_TRUE(WriteAt(*compObj, 0, grown));
    auto word = Stream(*storage, "WordDocument");
    // Writing at 6,000, past WordDocument's 4,096 bytes, leaves a 1,904-byte gap that must read as
    // zeros.
    ASSERT_TRUE(WriteAt(*word, 6000, tail));
    // Released without commits: direct mode hands everything over all the same.
  }
  const IndependentReading reading = Reread();
  ExpectStream(reading, "\x01" "CompObj", grown);
  ExpectStream(reading, "WordDocument", kWordDocument + std::string(6000 - 4096, '\0') + tail);
  ExpectStream(reading, "1Table", kTable);
  ExpectStream(reading, "ObjectPool/\x03" "Inner", kInner);
}

TEST_F(CompoundStorageTest, CreatedStreamsJoinTheRootsRedBlackTree) {
  // The names test the order with a digit, mixed case, a non-ASCII capital, and two names that
  // differ only in length and case.
  std::vector<std::string> names = {"0Table", "Data", "\xC3\x84rger", "zz", "ZZZ"};
  for (int i = 0; i < 40; ++i) {
    // Forty more names of 1 to 9 repeated letters with the index appended, such as "a0", "bb1" and
    // "iiiiiiiii8", for 45 names in all.
    names.push_back(std::string(static_cast<std::size_t>(1 + i % 9), static_cast<char>('a' + i % 26)) +
                    std::to_string(i));
  }
  const std::string large = Pattern(9000, 7);
  {
    auto storage = OpenStorage();
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto stream = Stream(*storage, names[i], true);
      // The first stream gets 9,000 bytes, so at least one created stream needs regular sectors;
      // each of the others holds its own name.
      ASSERT_TRUE(WriteAt(*stream, 0, i == 0 ? large : names[i]));
    }
    // Names meet without regard to case, also beyond ASCII.
    StorageStatus status = StorageStatus::kOk;
    // The UTF-8 lower-case "ärger" spelled in capitals after its first letter finds the stream
    // created as "Ärger".
    EXPECT_NE(storage->OpenStream("\xC3\xA4RGER", &status), nullptr);
    // Creating replaces a stream of the same name with an empty one.
    Stream(*storage, "1TABLE", true);
    // A storage is never replaced; an impossible name is refused.
    for (const std::string& refused :
         {std::string("objectpool"), std::string(32, 'n'), std::string("a:b"), std::string()}) {
      // Refused in turn: the storage's name in lower case, 32 characters, a name with a colon, and
      // the empty name.
      EXPECT_EQ(storage->CreateStream(refused, &status), nullptr) << refused;
      EXPECT_EQ(status, StorageStatus::kAccessDenied) << refused;
    }
    ASSERT_TRUE(storage->Commit());
  }
  const IndependentReading reading = Reread();
  // The 4 fixture streams plus the 45 created; 1Table counts once because it was replaced.
  EXPECT_EQ(reading.streams.size(), 4 + names.size());
  ExpectStream(reading, "0Table", large);
  ExpectStream(reading, "1Table", "");
  ExpectStream(reading, "\xC3\x84rger", "\xC3\x84rger");
  for (std::size_t i = 1; i < names.size(); ++i) {
    ExpectStream(reading, names[i], names[i]);
  }
  ExpectStream(reading, "ObjectPool/\x03" "Inner", kInner);

  const std::vector<ReadEntry> entries = ReadDirectory(ReadFileBytes(path_));
  // The two unused entries were taken first; the count is padded to whole sectors.
  EXPECT_EQ(entries.size(), 52u);
  // The fixture's entries keep their numbers, ObjectPool's subtree included.
  EXPECT_EQ(entries[1].name, u"WordDocument");
  EXPECT_EQ(entries[4].name, u"ObjectPool");
  EXPECT_EQ(entries[5].name, u"\x03" u"Inner");
  EXPECT_EQ(CheckedRootChildren(entries).size(), 4 + names.size());
}

// Builds trees straight from sorted entry numbers for every count from 0 to 130 and checks each
// with the same checker used for written files.
TEST(CompoundStorageTree, EveryCountMakesAValidRedBlackTree) {
  for (std::uint32_t count = 0; count <= 130; ++count) {
    std::vector<ReadEntry> entries(count + 1);
    std::vector<std::uint32_t> sorted;
    for (std::uint32_t i = 1; i <= count; ++i) {
      sorted.push_back(i);
      // A letter from i % 26 followed by i / 26 z's makes every name unique; i = 27 gives "Bz".
      entries[i].name = std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                        std::u16string(i / 26, u'z');
    }
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
      return NameBefore(entries[a].name, entries[b].name);
    });
    // Returns the top entry number and one set of links per sorted position, which are copied onto
    // the entries in the same order.
    std::vector<storage_internal::TreeLinks> links;
    entries[0].child = storage_internal::BuildRedBlackTree(sorted, &links);
    ASSERT_EQ(links.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      entries[sorted[i]].left = links[i].left;
      entries[sorted[i]].right = links[i].right;
      entries[sorted[i]].color = links[i].color;
    }
    SCOPED_TRACE(count);
    EXPECT_EQ(CheckedRootChildren(entries).size(), count);
  }
}

TEST_F(CompoundStorageTest, AStreamNeedingMoreThan109FatSectorsGetsADifat) {
  // 7.5 MiB: 15,360 sectors need 121 FAT sectors.
  constexpr std::size_t kWindows = 120;
  // 120 windows of 64 KiB written back to back make 7,864,320 bytes.
  const std::string window = Pattern(64 * 1024, 8);
  {
    auto storage = OpenStorage();
    auto stream = Stream(*storage, "Big", true);
    for (std::size_t i = 0; i < kWindows; ++i) {
      ASSERT_TRUE(stream->Write(window.data(), window.size()));
    }
  }
  const std::string file = ReadFileBytes(path_);
  EXPECT_GT(Get32(file, cf::kFatSectorCountOffset), 109u);
  // The 121 - 109 = 12 remaining FAT sector numbers fit into one DIFAT sector of 127 slots.
  EXPECT_EQ(Get32(file, cf::kDifatSectorCountOffset), 1u);
  const IndependentReading reading = Reread();
  const test_support::IndependentStream* big = reading.Find("Big");
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->bytes.size(), kWindows * window.size());
  for (std::size_t i = 0; i < kWindows; ++i) {
    // Comparing each window in place makes a failure name the window that differs.
    ASSERT_EQ(big->bytes.compare(i * window.size(), window.size(), window), 0) << "window " << i;
  }
  ExpectStream(reading, "1Table", kTable);
}

TEST_F(CompoundStorageTest, NoStreamGrowsPastTheVersion3Limit) {
  auto storage = OpenStorage();
  auto stream = Stream(*storage, "Data", true);
  // Seeking to the last allowed byte succeeds, but a two-byte write there would end past the limit
  // and is refused.
  EXPECT_TRUE(stream->Seek(cf::kMaxStreamSizeV3 - 1));
  EXPECT_FALSE(stream->Write("ab", 2));
  EXPECT_FALSE(stream->Seek(cf::kMaxStreamSizeV3 + 1));
  EXPECT_TRUE(stream->Seek(0));
  EXPECT_TRUE(stream->Write("ab", 2));
  storage.reset();
  // A stream that outlives its storage fails instead of writing.
  EXPECT_FALSE(stream->Write("c", 1));
  ExpectStream(Reread(), "Data", "ab");
}

TEST_F(CompoundStorageTest, AWriteRefusedForWantOfRoomIsNotedAsAFullDisk) {
  const WriteFailureWatch watch;
  {
    auto storage = OpenStorage();
    auto stream = Stream(*storage, "Data", true);
    const std::string grown = Pattern(20000, 11);
    // With the fault in place, the chain stops at the first step that fails, and the watch must
    // record a full disk.
    test_support::WriteFault fault(0);
    EXPECT_FALSE(stream->Write(grown.data(), grown.size()) && stream->Commit() &&
                 storage->Commit());
  }
  EXPECT_TRUE(watch.DiskFilled());
}

TEST_F(CompoundStorageTest, AFailedWriteLeavesTheOriginalFileAsItWas) {
  // Runs in a child process so the file-size limit and the ignored signal never reach the test
  // process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Child: grow a stream, then let the disk refuse everything past 16 KiB.
    std::signal(SIGXFSZ, SIG_IGN);
    int code = 0;
    {
      auto storage = CompoundStorage::Open(path_, nullptr);
      auto stream = storage ? storage->OpenStream("1Table", nullptr) : nullptr;
      const std::string grown = Pattern(20000, 10);
      // Exit code 10 marks a failed setup, which the parent sees as a nonzero exit.
      if (stream == nullptr || !stream->Write(grown.data(), grown.size())) {
        ::_exit(10);
      }
      const rlimit limit{16384, 16384};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // Bit 1 is set if the second write gets past the limit, bit 2 if the commit succeeds; 0
      // means both failed as required.
      code |= stream->Write(grown.data(), grown.size()) ? 1 : 0;
      stream.reset();
      code |= storage->Commit() ? 2 : 0;
    }  // the storage's own last attempt fails too
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: stream write passed the limit, 2: commit succeeded";
  // The original must be intact byte for byte, and no scratch file may be left beside it.
  EXPECT_EQ(ReadFileBytes(path_), original_);
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(folder_.Path())) {
    left.push_back(item.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"rebuilt.doc"});
}

// Whatever a damaged file does, opening it ends in a refusal or in a storage that writes a file
// which opens again.
void OpenDamaged(const std::string& path, const std::string& bytes, std::size_t* accepted) {
  WriteFileBytes(path, bytes);
  StorageStatus status = StorageStatus::kOk;
  auto storage = CompoundStorage::Open(path, &status);
  if (storage == nullptr) {
    // A refusal must come with a reason.
    EXPECT_NE(status, StorageStatus::kOk);
    return;
  }
  ++*accepted;
  StorageStatus streamStatus = StorageStatus::kOk;
  // Writes to 1Table if the damage left it readable, or else creates 0Table, so every accepted
  // file gets a write before it is released.
  if (auto stream = storage->OpenStream("1Table", &streamStatus)) {
    EXPECT_TRUE(stream->Write("salvaged", 8));
  } else if (auto created = storage->CreateStream("0Table", &streamStatus)) {
    EXPECT_TRUE(created->Write("salvaged", 8));
  }
  storage.reset();
  // Releasing the storage writes the file, and that file must open again.
  EXPECT_NE(CompoundStorage::Open(path, &status), nullptr) << "rewritten file refused";
}

TEST_F(CompoundStorageTest, TruncatedAndFlippedFilesAreRefusedOrRewrittenSoundly) {
  // Sectors 24 to 27 hold the mini FAT, the directory and the FAT.
  constexpr std::size_t kTablesStart = 25 * 512;
  std::size_t accepted = 0;
  // Every cut in the header and the tables; in the streams' sectors between them every cut
  // loses the FAT alike, so a sample of them serves.
  for (std::size_t length = 0; length <= original_.size(); ++length) {
    // Every length up to 1,024 and from just before the tables to the end is tried; between them,
    // only lengths divisible by 61.
    if (length <= 1024 || length >= kTablesStart - 1 || length % 61 == 0) {
      SCOPED_TRACE(length);
      OpenDamaged(path_, original_.substr(0, length), &accepted);
    }
  }
  // Only the whole file is sure to open; the damaged ones may go either way.
  EXPECT_GE(accepted, 1u);  // the whole file at least
  // Every byte of the header and of the tables, flipped.
  for (std::size_t offset = 0; offset < original_.size(); ++offset) {
    // The header is bytes 0 to 511, and kTablesStart is the file offset of sector 24, so every
    // byte of the mini FAT, directory and FAT is flipped in turn.
    if (offset < 512 || offset >= kTablesStart) {
      SCOPED_TRACE(offset);
      std::string damaged = original_;
      // XOR with 0xA5 changes every byte value, so each damaged byte differs from the original.
      damaged[offset] = static_cast<char>(damaged[offset] ^ 0xA5);
      OpenDamaged(path_, damaged, &accepted);
    }
  }
}

}  // namespace
}  // namespace wexolt::platform
