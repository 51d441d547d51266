/*
 * Tests how CDocxRepair carves zip entries out of a package whose central directory may be gone or
 * whose bytes may be damaged. Packages are built with ZipFixture and written to a scratch source.
 * An engine then runs OpenSourceFile and SalvageZipEntries, or ExtractAllEntries and the
 * single-entry extractors, and the test reads what landed on disk. Carve gathers the files, their
 * times, folders, strays elsewhere under the temporary root and the progress positions.
 * RepairTellsOfACut runs the whole repair and looks for the limit message. Cases cover
 * descriptors, damaged deflate data, stored entries bounded by the next signature, names and path
 * escapes, the 64 KiB scan blocks and their unscanned last four positions, and write budgets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_times.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/docx/local_file_header.h"
#include "support/file_size_limit.h"
#include "support/inflate_fault.h"
#include "support/independent_zip_reader.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"
#include "support/zip_fixture.h"

namespace wexolt {
namespace {

namespace fs = std::filesystem;

using test_support::FileSizeLimit;
using test_support::IndependentZipReading;
using test_support::kFixtureDosDate;
using test_support::kFixtureDosTime;
using test_support::PrivateTempScope;
using test_support::PutLe16;
using test_support::PutLe32;
using test_support::RawDeflate;
using test_support::RawDeflateInTwoParts;
using test_support::RawInflate;
using test_support::ReadFileBytes;
using test_support::ReadZipWithIndependentReader;
using test_support::RecordingProgressBar;
using test_support::RecordingStatusWindow;
using test_support::ScratchFolder;
using test_support::TextLikeBytes;
using test_support::WriteFileBytes;
using test_support::WriteWithMinizip;
using test_support::ZipEntryOptions;
using test_support::ZipEntryPlacement;
using test_support::ZipFixture;

using Files = std::map<std::string, std::string>;

// Size of the scan block; the tests show that a signature starting in the last four bytes of a
// block is never recorded.
constexpr std::size_t kBlock = 64 * 1024;
// The central directory header signature; packages are cut at its first occurrence to take the
// directory off.
constexpr std::string_view kCentralSignature("PK\x01\x02", 4);

// Streamed entries put their sizes in a data descriptor behind the data, so the carver must find
// that descriptor to learn them.
ZipEntryOptions Streamed() {
  ZipEntryOptions options;
  options.streamed = true;
  return options;
}

// The DOS date and time the fixture stamps on its entries, in the platform's time; carved files
// are expected to carry it. value() assumes the stamp converts.
std::int64_t FixtureModificationTime() {
  return platform::FromDosDateTime({kFixtureDosDate, kFixtureDosTime}).value();
}

// What a fresh engine left behind after carving a package, read while it still holds its scratch
// area.
struct Carving {
  Files files;  // below the scratch folder, by relative path
  // Last-modified time of each carved file, keyed like files.
  std::map<std::string, std::int64_t> modified;
  std::vector<std::string> strays;  // files anywhere else under the test's temporary root
  std::size_t folders = 0;          // below the scratch folder
  // The positions the engine reported to the progress bar during the scan.
  std::vector<int> positions;
};

// A file size limit other than 0 stands for a disk that fills while the entries are extracted.
Carving Carve(const std::string& package, std::size_t fileSizeLimit = 0) {
  ScratchFolder source;
  const std::string sourcePath = source / "damaged.docx";
  WriteFileBytes(sourcePath, package);
  PrivateTempScope scope;
  // Two levels above the private folder is the temporary root; walking all of it catches any file
  // written outside the scratch folder as a stray.
  const fs::path root = fs::path(scope.PrivateFolder()).parent_path().parent_path();

  Carving carving;
  CDocxRepair repair(".docx");
  RecordingProgressBar progress;
  // The progress bar must be set before the salvage, or the scan's positions are not recorded.
  repair.progressWnd = &progress;
  EXPECT_TRUE(repair.OpenSourceFile(sourcePath));
  {
    // The limit lives only in this block, so it covers SalvageZipEntries and not the reading of
    // the carved files below.
    std::optional<FileSizeLimit> limit;
    if (fileSizeLimit != 0) {
      limit.emplace(fileSizeLimit);
      // Active() is checked so a limit that failed to take hold is reported instead of letting the
      // carving run without one.
      EXPECT_TRUE(limit->Active());
    }
    EXPECT_TRUE(repair.SalvageZipEntries());
  }

  // The scratch folder path ends with a separator, since the tests append file names to it
  // directly; cutting off its length leaves a relative name such as word/document.xml.
  const std::string scratchFolder = ScratchFolderPath();
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status keeps a link to a folder from counting as a folder; only folders under the
    // scratch folder are counted.
    if (entry.symlink_status().type() == fs::file_type::directory) {
      carving.folders += entry.path().string().starts_with(scratchFolder) ? 1 : 0;
      continue;
    }
    const std::string path = entry.path().string();
    if (path.starts_with(scratchFolder)) {
      const std::string relative = path.substr(scratchFolder.size());
      carving.files[relative] = ReadFileBytes(path);
      carving.modified[relative] = platform::ReadFileStatus(path).value().modified;
    } else {
      carving.strays.push_back(path);
    }
  }
  carving.positions = progress.Positions();
  return carving;
}

// Whether the repair routine of a fresh engine, run on the package, tells that a limit cut an
// entry short.
bool RepairTellsOfACut(const std::string& package) {
  ScratchFolder source;
  const std::string sourcePath = source / "damaged.docx";
  WriteFileBytes(sourcePath, package);
  PrivateTempScope scope;
  ScratchFolder output;
  RecordingStatusWindow status;
  RecordingProgressBar progress;
  CDocxRepair repair(".docx");
  // A fresh output folder takes the repaired result; only the status lines matter here, and the
  // limit message must match exactly, including its trailing CR LF.
  EXPECT_TRUE(repair.RepairPackage(sourcePath, output.Path() + "/", &status, &progress));
  const std::vector<std::string>& texts = status.Texts();
  return std::find(texts.begin(), texts.end(),
                   "Output limit reached: package entries were cut.\r\n") != texts.end();
}

// ---------------------------------------------------------------------------------------------
// Whole packages

TEST(ZipEntryCarving, CarvesEveryEntryOfAPackageWhoseCentralDirectoryIsGone) {
  const std::string types = "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\"/></Types>";
  const std::string document = TextLikeBytes(3000, 1);
  const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01');
  const std::string app = "<Properties/>";
  ZipFixture zip;
  // Streamed entries each take their own descriptor.
  zip.AddDeflated("[Content_Types].xml", types, Streamed());
  zip.AddDeflated("word/document.xml", document, Streamed());
  zip.AddStored("word/media/image1.png", picture);
  // The backslash in this name is expected to land as a folder separator, giving docProps/app.xml.
  zip.AddDeflated("docProps\\app.xml", app);

  // Before the damage the package is sound: an independent reader takes every entry.
  ScratchFolder work;
  // Finish(true) writes the central directory; the same fixture's Finish(false) below leaves it
  // off, which is the damage.
  WriteFileBytes(work / "whole.zip", zip.Finish(true));
  const IndependentZipReading reading = ReadZipWithIndependentReader(work / "whole.zip");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  ASSERT_EQ(reading.entries.size(), 4u);

  const Carving carving = Carve(zip.Finish(false));
  // The map is compared whole, so carving must produce exactly these four files and nothing more.
  EXPECT_EQ(carving.files, (Files{{"[Content_Types].xml", types},
                                  {"docProps/app.xml", app},
                                  {"word/document.xml", document},
                                  {"word/media/image1.png", picture}}));
  EXPECT_TRUE(carving.strays.empty());
}

TEST(ZipEntryCarving, CarvesAPackageWrittenByMinizipOnceItsCentralDirectoryIsCutOff) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", "<Types/>"},
      {"word/document.xml", TextLikeBytes(150000, 2)},
      {"word/_rels/document.xml.rels", "<Relationships/>"},
  };
  ScratchFolder work;
  ASSERT_TRUE(WriteWithMinizip(work / "written.docx", files));
  std::string package = ReadFileBytes(work / "written.docx");
  // Everything from the first central directory signature on is dropped, leaving only local
  // headers and data.
  const std::size_t directory = package.find(kCentralSignature);
  ASSERT_NE(directory, std::string::npos);
  package.resize(directory);

  const Carving carving = Carve(package);
  EXPECT_EQ(carving.files, Files(files.begin(), files.end()));
}

// ---------------------------------------------------------------------------------------------
// Deflated entries and the one-entry scratch package

struct DescriptorCase {
  const char* label;
  std::uint32_t descriptorSizeShift;  // added to the compressed size the descriptor states
  bool taken;
};

// The carver takes a descriptor only if its compressed size matches the data actually copied; when
// it is off by one byte the file is still made, empty, and still carries the entry's time.
TEST(ZipEntryCarving, StreamedEntryTakesItsDescriptorOnlyWhenItMeasuresTheCopiedData) {
  const std::string content = TextLikeBytes(5000, 3);
  const std::string name = "word/styles.xml";
  for (const DescriptorCase& c : {DescriptorCase{"descriptor measures the data", 0, true},
                                  DescriptorCase{"descriptor states one byte more", 1, false}}) {
    SCOPED_TRACE(c.label);
    ZipFixture zip;
    zip.AddStored("a.txt", "plain");
    ZipEntryOptions options = Streamed();
    options.versionNeeded = 45;
    options.extra = std::string("UT\x05\0\x01\x10\x20\x30\x40", 9);
    const ZipEntryPlacement entry = zip.AddDeflated(name, content, options);
    // The descriptor's compressed size field sits 8 bytes in, after its 4-byte signature and
    // 4-byte CRC-32.
    PutLe32(zip.Bytes(), entry.descriptorOffset + 8,
            static_cast<std::uint32_t>(entry.dataLength) + c.descriptorSizeShift);
    const std::string package = zip.Finish(true);

    const Carving carving = Carve(package);
    EXPECT_EQ(carving.files.at(name), c.taken ? content : "");
    EXPECT_EQ(carving.modified.at(name), FixtureModificationTime());
    // The entry is inflated straight from the package: nothing else lands in the scratch area.
    EXPECT_TRUE(carving.strays.empty());
  }
}

TEST(ZipEntryCarving, DamagedDeflateDataKeepsExactlyWhatInflatedBeforeTheDamage) {
  const std::string first = TextLikeBytes(150000, 4);
  const std::string second = TextLikeBytes(150000, 5);
  const std::string content = first + second;
  // The data is compressed in two parts with a flush point between them; secondPartOffset is where
  // the second part's bytes begin.
  const test_support::FlushedDeflate flushed = RawDeflateInTwoParts(first, second);

  struct DamageCase {
    const char* label;
    std::function<void(std::string&)> damage;
  };
  const std::vector<DamageCase> cases = {
      // A block of the reserved type 3 right where the second part begins.
      {"invalid block behind a flush point",
       [&](std::string& data) { data[flushed.secondPartOffset] = '\x06'; }},
      // Noise inside a block inflates as noise until zlib meets what it cannot read.
      {"noise inside a block",
       [](std::string& data) {
         // A fixed seed keeps the noise, and with it zlib's own result, the same on every run; the
         // 4096 noisy bytes start three quarters into the data.
         std::mt19937 noise(10);
         for (std::size_t i = 0; i < 4096; ++i) {
           data[data.size() * 3 / 4 + i] = static_cast<char>(noise());
         }
       }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string data = flushed.data;
    c.damage(data);
    // What zlib alone makes of the damaged data: it stops at an error, after the first part.
    const std::string expected = RawInflate(data, content.size());
    ASSERT_LT(expected.size(), content.size());
    ASSERT_TRUE(expected.starts_with(first));

    ZipFixture zip;
    // Method 8 is deflate; the raw damaged data goes in as given, with the intact content as the
    // entry's stated content.
    zip.AddEntry("word/document.xml", 8, data, content);
    // A stored entry behind the damaged one shows that the damage does not stop carving of later
    // entries.
    zip.AddStored("after.txt", "after");
    const Carving carving = Carve(zip.Finish(true));
    EXPECT_EQ(carving.files.at("word/document.xml"), expected);
    EXPECT_EQ(carving.files.at("after.txt"), "after");
  }
  // The flush point is a clean cut: everything of the first part comes out, nothing of the second.
  std::string data = flushed.data;
  // Outside the loop this confirms the fixture itself: zlib stops at the reserved block and yields
  // exactly the first part.
  data[flushed.secondPartOffset] = '\x06';
  EXPECT_EQ(RawInflate(data), first);
}

TEST(ZipEntryCarving, DeflatedEntryCutByTheEndOfTheFile) {
  const std::string content = TextLikeBytes(200000, 6);
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "sizes in a descriptor that is gone" : "sizes in the local header");
    ZipFixture zip;
    zip.AddStored("first.txt", "first");
    const ZipEntryPlacement entry =
        zip.AddDeflated("word/document.xml", content, streamed ? Streamed() : ZipEntryOptions{});
    std::string package = zip.Finish(false);
    // Two thirds of the compressed data survive; the asserts below check that this still inflates
    // to more than one block but not to the whole content.
    const std::size_t kept = entry.dataLength * 2 / 3;
    package.resize(entry.dataOffset + kept);

    const Carving carving = Carve(package);
    // What zlib alone makes of the surviving bytes is the expected file for an entry whose sizes
    // are in its local header.
    const std::string expected = RawInflate(package.substr(entry.dataOffset), content.size());
    ASSERT_GT(expected.size(), kBlock);
    ASSERT_LT(expected.size(), content.size());
    // Without its descriptor a streamed entry has no uncompressed size: its file stays empty.
    EXPECT_EQ(carving.files.at("word/document.xml"), streamed ? "" : expected);
    EXPECT_EQ(carving.files.at("first.txt"), "first");
  }
}

// ---------------------------------------------------------------------------------------------
// Stored entries

struct StoredCase {
  const char* label;
  std::function<std::string()> package;
  std::string expected;  // the content of "s.txt"
};

// A stored entry's bytes run from its data to the next signature, whatever its local header says:
// any signature counts, even a false one inside the data.
TEST(ZipEntryCarving, StoredEntryIsWhatLiesBetweenItsDataAndTheNextSignature) {
  const std::string content = "stored content";
  const std::vector<StoredCase> cases = {
      {"followed by its data descriptor",
       [&] {
         ZipFixture zip;
         zip.AddStored("s.txt", content, Streamed());
         return zip.Finish(true);
       },
       content},
      {"followed by a local header",
       [&] {
         ZipFixture zip;
         zip.AddStored("s.txt", content);
         zip.AddStored("t.txt", "t");
         return zip.Finish(false);
       },
       content},
      {"followed by the central directory",
       [&] {
         ZipFixture zip;
         zip.AddStored("s.txt", content);
         return zip.Finish(true);
       },
       content},
      {"running to the end of the file",
       [&] {
         ZipFixture zip;
         zip.AddStored("t.txt", "t");
         zip.AddStored("s.txt", content);
         return zip.Finish(false);
       },
       content},
      {"empty: its data offset holds the next signature",
       [] {
         ZipFixture zip;
         zip.AddStored("s.txt", "");
         zip.AddStored("t.txt", "t");
         return zip.Finish(true);
       },
       ""},
      {"local sizes and CRC-32 that lie play no part",
       [&] {
         ZipFixture zip;
         const ZipEntryPlacement entry = zip.AddStored("s.txt", content);
         // Offsets 14, 18 and 22 of the local header are its CRC-32, compressed size and
         // uncompressed size; all are set to 3 and ignored.
         for (const std::size_t field : {14, 18, 22}) {
           PutLe32(zip.Bytes(), entry.headerOffset + field, 3);
         }
         return zip.Finish(true);
       },
       content},
      {"a false signature inside the data ends it early",
       [] {
         ZipFixture zip;
         // "head" is kept because a data descriptor signature follows it; the explicit 24 is the
         // full length of the joined literals.
         zip.AddStored("s.txt", std::string("head" "PK\x07\x08" "tail of the data", 24));
         return zip.Finish(true);
       },
       "head"},
      {"the later of two entries of one name wins",
       [&] {
         ZipFixture zip;
         zip.AddStored("s.txt", "earlier and longer");
         // The fixture writes both entries; the later one overwrites the earlier file, so the
         // result is the shorter content.
         zip.AddStored("s.txt", content);
         return zip.Finish(true);
       },
       content},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Carving carving = Carve(c.package());
    ASSERT_EQ(carving.files.count("s.txt"), 1u);
    EXPECT_EQ(carving.files.at("s.txt"), c.expected);
  }
}

// With 65,531 bytes of data the copy sees t.txt's signature and stops. With 65,532 it passes over
// it and takes t.txt's whole entry as well, yet t.txt is still carved from its own header.
TEST(ZipEntryCarving, ACopyPassesOverASignatureInTheLastFourBytesOfItsWindow) {
  // The stored data starts a copy window; the next header's signature starts at position 65,531
  // of it (seen) or 65,532 (passed over, so the copy runs on to the signature after it).
  for (const std::size_t length : {kBlock - 5, kBlock - 4}) {
    SCOPED_TRACE(length);
    const std::string content = TextLikeBytes(length, 11);
    ZipFixture zip;
    zip.AddStored("s.txt", content);
    const ZipEntryPlacement next = zip.AddStored("t.txt", "t");
    zip.AddStored("u.txt", "u");
    const std::string package = zip.Finish(true);
    const std::string runOn = package.substr(next.headerOffset, next.end - next.headerOffset);
    const Carving carving = Carve(package);
    EXPECT_EQ(carving.files.at("s.txt"), length == kBlock - 5 ? content : content + runOn);
    EXPECT_EQ(carving.files.at("t.txt"), "t");
  }
  // The same at the end of the file.
  ZipFixture zip;
  zip.AddStored("s.txt", "tail");
  zip.AddRaw(kCentralSignature);
  // The signature fills the last four bytes of the file, so it is passed over and copied as data.
  EXPECT_EQ(Carve(zip.Finish(false)).files.at("s.txt"), "tail" + std::string(kCentralSignature));
}

TEST(ZipEntryCarving, ASignatureAnywhereInsideAWindowEndsTheCopy) {
  // The next header's signature at positions around the first few kilobytes of a window, where a
  // copy may look first. A stored entry's window starts at its data, a deflated one's at its
  // header; level 0 makes the deflated data exactly five bytes longer than its content.
  for (const std::size_t position : {4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 8191}) {
    SCOPED_TRACE(position);
    const std::string stored = TextLikeBytes(position, 14);
    // Subtracting 30 for the fixed local header, 5 for the name d.txt and 5 for level 0's overhead
    // makes d.txt's entry exactly position bytes long. The stored content also has position bytes,
    // so each window meets a signature at that position.
    const std::string deflated = TextLikeBytes(position - 30 - 5 - 5, 15);
    const std::string data = RawDeflate(deflated, 0);
    ZipFixture zip;
    zip.AddStored("s.txt", stored);
    const ZipEntryPlacement entry = zip.AddEntry("d.txt", 8, data, deflated);
    zip.AddStored("t.txt", "t");
    ASSERT_EQ(entry.end - entry.headerOffset, position);
    const Carving carving = Carve(zip.Finish(true));
    EXPECT_EQ(carving.files.at("s.txt"), stored);
    EXPECT_EQ(carving.files.at("d.txt"), deflated);
    EXPECT_EQ(carving.files.at("t.txt"), "t");
  }
}

// ---------------------------------------------------------------------------------------------
// Names and where entries land

struct NameCase {
  std::string rawName;
  std::string path;  // where the entry lands below the scratch folder
};

// Names are converted from Windows-1252 to UTF-8, so E9 becomes é and 80 becomes €. A name ends at
// its first NUL, leading slashes of either kind are dropped, and ".." inside a component is kept.
TEST(ZipEntryCarving, NamesAreWindows1252UpToANulWithEitherSlashSeparatingFolders) {
  const std::vector<NameCase> cases = {
      {"word\\document.xml", "word/document.xml"},
      {"caf\xE9 \x80.txt", "caf\xC3\xA9 \xE2\x82\xAC.txt"},
      {std::string("ab\0cd", 5), "ab"},
      {"/absolute/x.txt", "absolute/x.txt"},
      {"\\absolute\\y.txt", "absolute/y.txt"},
      {"..data/a..b.txt", "..data/a..b.txt"},
  };
  const std::string content = "named content";
  for (const bool deflated : {false, true}) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE((deflated ? "deflated " : "stored ") + c.path);
      ZipFixture zip;
      if (deflated) {
        zip.AddDeflated(c.rawName, content);
      } else {
        zip.AddStored(c.rawName, content);
      }
      const Carving carving = Carve(zip.Finish(true));
      EXPECT_EQ(carving.files, (Files{{c.path, content}}));
      EXPECT_TRUE(carving.strays.empty());
    }
  }
}

TEST(ZipEntryCarving, EntriesWithAParentComponentAreSkipped) {
  const std::vector<std::string> names = {
      "../escape.txt",       "..\\escape.txt", "a/../../escape.txt", "a\\..\\..\\escape.txt",
      "../../../escape.txt", "..",             "word/..",
  };
  for (const bool deflated : {false, true}) {
    for (const std::string& name : names) {
      SCOPED_TRACE((deflated ? "deflated " : "stored ") + name);
      ZipFixture zip;
      zip.AddStored("kept.txt", "kept");
      if (deflated) {
        zip.AddDeflated(name, "escaped");
      } else {
        zip.AddStored(name, "escaped");
      }
      const Carving carving = Carve(zip.Finish(true));
      EXPECT_EQ(carving.files, (Files{{"kept.txt", "kept"}}));
      EXPECT_TRUE(carving.strays.empty());
    }
  }
}

TEST(ZipEntryCarving, NeverWritesThroughALinkBelowTheFolder) {
  ScratchFolder source;
  ScratchFolder folder;
  ScratchFolder outside;
  WriteFileBytes(outside / "victim.txt", "untouched");
  // One link stands for a folder and one for a file, both pointing outside the folder the entries
  // go to.
  fs::create_directory_symlink(outside.Path(), folder / "linked");
  fs::create_symlink(outside / "victim.txt", folder / "victim.txt");

  ZipFixture zip;
  zip.AddStored("linked/stored.txt", "escaped");
  zip.AddDeflated("linked/deeper/deflated.txt", "escaped");
  zip.AddStored("victim.txt", "escaped");
  zip.AddDeflated("victim.txt", "escaped");
  zip.AddStored("plain.txt", "plain");
  WriteFileBytes(source / "damaged.docx", zip.Finish(true));

  PrivateTempScope scope;
  CDocxRepair repair(".docx");
  ASSERT_TRUE(repair.OpenSourceFile(source / "damaged.docx"));
  repair.SalvageZipEntries();
  // ExtractAllEntries writes into the given folder, not the scratch folder, so the links are met
  // on its paths.
  repair.ExtractAllEntries(folder.Path());

  std::vector<std::string> outsideNames;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(outside.Path())) {
    outsideNames.push_back(entry.path().filename().string());
  }
  // Nothing new appears outside, the victim file keeps its bytes and both links are left as links,
  // while the plain entry is still written.
  EXPECT_EQ(outsideNames, std::vector<std::string>{"victim.txt"});
  EXPECT_EQ(ReadFileBytes(outside / "victim.txt"), "untouched");
  EXPECT_TRUE(fs::is_symlink(folder / "linked"));
  EXPECT_TRUE(fs::is_symlink(folder / "victim.txt"));
  EXPECT_EQ(ReadFileBytes(folder / "plain.txt"), "plain");
}

// Folders and files already present are reused and left alone, and a path ten folders deeper than
// any existing folder is made in full.
TEST(ZipEntryCarving, FoldersAlreadyBelowTheFolderAreEnteredAndKeepWhatTheyHeld) {
  ScratchFolder source;
  ScratchFolder folder;
  fs::create_directories(folder / "word/media");
  WriteFileBytes(folder / "word/media/earlier.png", "earlier");

  ZipFixture zip;
  zip.AddStored("word/media/image1.png", "first");
  zip.AddDeflated("word/media/deeper/a/b/c/d/e/f/g/h/i/j/image2.png", "second");
  zip.AddStored("word/document.xml", "third");
  WriteFileBytes(source / "damaged.docx", zip.Finish(true));

  PrivateTempScope scope;
  CDocxRepair repair(".docx");
  ASSERT_TRUE(repair.OpenSourceFile(source / "damaged.docx"));
  repair.SalvageZipEntries();
  repair.ExtractAllEntries(folder.Path());

  EXPECT_EQ(ReadFileBytes(folder / "word/media/earlier.png"), "earlier");
  EXPECT_EQ(ReadFileBytes(folder / "word/media/image1.png"), "first");
  EXPECT_EQ(ReadFileBytes(folder / "word/media/deeper/a/b/c/d/e/f/g/h/i/j/image2.png"), "second");
  EXPECT_EQ(ReadFileBytes(folder / "word/document.xml"), "third");
}

// Either extraction tells whether it wrote a file of the entry, the same way for the same failure.
TEST(ZipEntryCarving, BothExtractionsTellWhetherTheEntrysFileWasWritten) {
  // A folder standing at the name stops either extractor, and nothing is written. A stored entry
  // without data gives an empty file and reports it written, while a deflated entry without data
  // reports nothing written and leaves no file.
  struct Case {
    const char* label;
    std::uint16_t method;
    std::string content;
    bool folderAtTheName;
    bool written;
  };
  const std::string text = TextLikeBytes(3000, 16);
  const Case cases[] = {
      {"stored", 0, text, false, true},
      {"deflated", 8, text, false, true},
      {"stored, a folder at its name", 0, text, true, false},
      {"deflated, a folder at its name", 8, text, true, false},
      {"stored without data", 0, "", false, true},
      {"deflated without data", 8, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZipFixture zip;
    if (c.method == 0) {
      zip.AddStored("entry.xml", c.content);
    } else if (!c.content.empty()) {
      zip.AddDeflated("entry.xml", c.content);
    } else {
      // An entry of method 8 with no data bytes at all, which AddDeflated would not make.
      zip.AddEntry("entry.xml", 8, "", "");
    }
    const std::string package = zip.Finish(true);
    ScratchFolder source;
    ScratchFolder folder;
    WriteFileBytes(source / "damaged.docx", package);
    if (c.folderAtTheName) {
      fs::create_directory(folder / "entry.xml");
    }
    PrivateTempScope scope;
    CDocxRepair repair(".docx");
    ASSERT_TRUE(repair.OpenSourceFile(source / "damaged.docx"));
    // The package's only entry starts at offset 0, so its local header and name lie in the first
    // 512 bytes, or in all of a shorter package.
    const std::span<const std::uint8_t> headerBytes(
        reinterpret_cast<const std::uint8_t*>(package.data()),
        std::min<std::size_t>(package.size(), 512));
    LocalFileHeader header;
    ASSERT_TRUE(ParseLocalFileHeader(&header, headerBytes));
    std::string name;
    std::int64_t dataOffset = 0;
    // Fills the entry's name and the offset of its data, which both extractors need.
    ReadEntryName(&name, &dataOffset, headerBytes, header);
    const bool written =
        c.method == 8 ? repair.ExtractDeflatedEntry(name, dataOffset, header, folder.Path())
                      : repair.ExtractStoredEntry(name, dataOffset, header, folder.Path());
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(fs::is_regular_file(folder / "entry.xml"), c.written);
    if (c.written) {
      EXPECT_EQ(ReadFileBytes(folder / "entry.xml"), c.content);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Limits

TEST(ZipEntryCarving, AHeaderNeedsThirtyTwoBytesBeforeTheEndOfTheFile) {
  // A stored header with its name ends the file: 30 bytes and a name of 2 or 1 bytes.
  for (const std::string name : {"ab", "a"}) {
    SCOPED_TRACE(name);
    ZipFixture zip;
    zip.AddStored("first.txt", "first");
    zip.AddStored(name, "");
    ASSERT_EQ(zip.Bytes().size() - zip.Entries().back().headerOffset, 30 + name.size());
    const Carving carving = Carve(zip.Finish(false));
    EXPECT_EQ(carving.files.count(name), name.size() == 2 ? 1u : 0u);
    EXPECT_EQ(carving.files.at("first.txt"), "first");
  }
}

TEST(ZipEntryCarving, NamesOfUpTo260BytesAreAccepted) {
  // The last component stays within what a Linux file system takes.
  const std::string leaf(255, 'x');
  for (const std::size_t nameLength : {260, 261}) {
    SCOPED_TRACE(nameLength);
    // Prefix, slash and leaf make exactly nameLength bytes: 4 + 1 + 255 = 260, and 5 + 1 + 255 =
    // 261, which is rejected for both methods.
    const std::string stored = std::string(nameLength - 256, 's') + "/" + leaf;
    const std::string deflated = std::string(nameLength - 256, 'd') + "/" + leaf;
    ZipFixture zip;
    zip.AddStored(stored, "stored");
    zip.AddDeflated(deflated, "deflated");
    const Carving carving = Carve(zip.Finish(true));
    const Files expected =
        nameLength <= 260 ? Files{{stored, "stored"}, {deflated, "deflated"}} : Files{};
    EXPECT_EQ(carving.files, expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The scan

struct EdgeCase {
  std::size_t offset;
  bool recorded;
};

TEST(ZipEntryCarving, ScanPassesOverTheLastFourPositionsOfEveryBlock) {
  // Two whole blocks and a tail of 100 bytes: in the tail the last position tested is 95.
  const std::size_t size = 2 * kBlock + 100;
  const std::vector<EdgeCase> cases = {
      {kBlock - 5, true},      {kBlock - 4, false},      {kBlock - 3, false},
      {kBlock - 2, false},     {kBlock - 1, false},      {kBlock, true},
      {2 * kBlock + 95, true}, {2 * kBlock + 96, false},
  };
  ScratchFolder folder;
  for (const bool descriptor : {false, true}) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.offset) + (descriptor ? " descriptor" : " local header"));
      std::string bytes(size, '\0');
      bytes.replace(c.offset, 4, descriptor ? "PK\x07\x08" : "PK\x03\x04");
      const std::vector<std::int64_t> found =
          c.recorded ? std::vector<std::int64_t>{static_cast<std::int64_t>(c.offset)}
                     : std::vector<std::int64_t>{};
      // Local headers block by block, as the scan hands them over.
      CDocxRepair repair(".docx");
      std::vector<std::int64_t> headers;
      // The bytes are fed in scan-sized pieces at their file offsets, clearing the list before
      // each, as the scan hands them over.
      for (std::size_t start = 0; start < size; start += kBlock) {
        const std::size_t length = std::min(kBlock, size - start);
        repair.localHeaderOffsets.clear();
        repair.CollectSignatureOffsets(reinterpret_cast<const std::uint8_t*>(bytes.data() + start),
                                       static_cast<std::uint32_t>(length),
                                       static_cast<std::int64_t>(start));
        headers.insert(headers.end(), repair.localHeaderOffsets.begin(),
                       repair.localHeaderOffsets.end());
      }
      // Descriptors as the finder sees them.
      WriteFileBytes(folder / "scan.docx", bytes);
      platform::File source;
      ASSERT_TRUE(source.Open(folder / "scan.docx", platform::OpenMode::kRead));
      DescriptorFinder finder;
      std::vector<std::int64_t> descriptors;
      // Only one signature is placed, so the first descriptor after offset 0 is the only one there
      // can be.
      if (const std::optional<std::uint64_t> first = finder.FirstAfter(source, 0)) {
        descriptors.push_back(static_cast<std::int64_t>(*first));
      }
      EXPECT_EQ(descriptor ? descriptors : headers, found);
      // A signature of one kind must never show up as the other.
      EXPECT_TRUE((descriptor ? headers : descriptors).empty());
    }
  }
}

TEST(ZipEntryCarving, TheFinderGivesTheFirstDescriptorBehindAnyPositionInAnyOrder) {
  // Descriptors scattered over three blocks and a tail, some on the blocks' untested edges.
  const std::size_t size = 3 * kBlock + 300;
  std::string bytes = TextLikeBytes(size, 21);
  const std::vector<std::size_t> placed = {
      10,          700,           kBlock - 10,       kBlock - 4,      kBlock + 20,
      2 * kBlock - 2, 2 * kBlock + 9000, 3 * kBlock + 200, 3 * kBlock + 296};
  for (const std::size_t at : placed) {
    bytes.replace(at, 4, "PK\x07\x08");
  }
  const std::vector<std::size_t> seen = {10,          700,           kBlock - 10,
                                         kBlock + 20, 2 * kBlock + 9000, 3 * kBlock + 200};
  ScratchFolder folder;
  WriteFileBytes(folder / "scan.docx", bytes);
  platform::File source;
  ASSERT_TRUE(source.Open(folder / "scan.docx", platform::OpenMode::kRead));
  // Forward, backward and jumping: every answer is the one a full list of them would give.
  std::vector<std::uint64_t> questions;
  // Questions step through the file every 997 bytes, then again in a shuffled order with a fixed
  // seed, so the finder is asked backwards and in jumps as well.
  for (std::uint64_t p = 0; p < size; p += 997) {
    questions.push_back(p);
  }
  std::mt19937 order(5);
  std::vector<std::uint64_t> shuffled = questions;
  std::shuffle(shuffled.begin(), shuffled.end(), order);
  questions.insert(questions.end(), shuffled.begin(), shuffled.end());
  for (const std::size_t at : placed) {
    // Just before, at and just after each placed signature; upper_bound makes the answer strictly
    // after the question, so asking at a descriptor yields the next one.
    questions.insert(questions.end(), {at - 1, at, at + 1});
  }
  questions.push_back(size - 1);
  // A question past the end of the file must get no answer.
  questions.push_back(size + 10);
  DescriptorFinder finder;
  for (const std::uint64_t question : questions) {
    SCOPED_TRACE(question);
    const auto next = std::upper_bound(seen.begin(), seen.end(), question);
    const std::optional<std::uint64_t> expected =
        next == seen.end() ? std::nullopt : std::optional<std::uint64_t>(*next);
    EXPECT_EQ(finder.FirstAfter(source, question), expected);
  }
}

TEST(ZipEntryCarving, RecordsMissedAtABlockEdgeAreLost) {
  const std::string content = TextLikeBytes(2000, 7);
  const std::string data = RawDeflate(content);
  // kBlock - 5 is the last position a block still tests, and kBlock - 4 the first it passes over.
  for (const EdgeCase& c : {EdgeCase{kBlock - 5, true}, EdgeCase{kBlock - 4, false}}) {
    SCOPED_TRACE(c.offset);
    // A local header at the offset.
    {
      ZipFixture zip;
      zip.AddRaw(std::string(c.offset, '\0'));
      zip.AddStored("edge.txt", "edge");
      zip.AddStored("after.txt", "after");
      const Carving carving = Carve(zip.Finish(true));
      // A missed header loses only its own entry; after.txt, whose header is seen, still comes
      // out.
      EXPECT_EQ(carving.files.count("edge.txt"), c.recorded ? 1u : 0u);
      EXPECT_EQ(carving.files.at("after.txt"), "after");
    }
    // A streamed entry's descriptor at the offset: without it the entry has no size.
    {
      ZipFixture zip;
      // Padding before 30 header bytes, the 8-byte name edge.xml and the data puts the descriptor
      // exactly at the offset, as the assert checks.
      zip.AddRaw(std::string(c.offset - 30 - 8 - data.size(), '\0'));
      const ZipEntryPlacement entry = zip.AddEntry("edge.xml", 8, data, content, Streamed());
      ASSERT_EQ(entry.descriptorOffset, c.offset);
      zip.AddStored("after.txt", "after");
      const Carving carving = Carve(zip.Finish(true));
      EXPECT_EQ(carving.files.at("edge.xml"), c.recorded ? content : "");
    }
  }
}

struct ProgressCase {
  std::size_t size;
  std::vector<int> positions;
};

TEST(ZipEntryCarving, ScanReportsThePositionBeforeEachBlockButTheFirst) {
  const std::vector<ProgressCase> cases = {
      {kBlock - 1, {}},
      {kBlock, {}},
      {2 * kBlock, {50}},
      {3 * kBlock + 7, {33, 66}},
      {5 * kBlock, {20, 40, 60, 80}},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.size);
    // Bytes of 'x' hold no signature, so only the scan's progress shows.
    EXPECT_EQ(Carve(std::string(c.size, 'x')).positions, c.positions);
  }
}

TEST(ZipEntryCarving, OpeningASourceClosesTheOneHeldBefore) {
  ScratchFolder source;
  ZipFixture first;
  first.AddStored("first.txt", "first");
  ZipFixture second;
  second.AddStored("second.txt", "second");
  WriteFileBytes(source / "first.docx", first.Finish(true));
  WriteFileBytes(source / "second.docx", second.Finish(true));

  PrivateTempScope scope;
  const std::string scratch = ScratchFolderPath();
  {
    CDocxRepair repair(".docx");
    EXPECT_TRUE(repair.OpenSourceFile(source / "first.docx"));
    // Opening the second package replaces the first, so only its entry is carved.
    EXPECT_TRUE(repair.OpenSourceFile(source / "second.docx"));
    repair.SalvageZipEntries();
    EXPECT_EQ(ReadFileBytes(scratch + "second.txt"), "second");
    EXPECT_FALSE(fs::exists(scratch + "first.txt"));
  }
  {
    CDocxRepair repair(".docx");
    EXPECT_TRUE(repair.OpenSourceFile(source / "first.docx"));
    // A failed open also gives up the package held before: the salvage still succeeds but finds no
    // headers and writes nothing.
    EXPECT_FALSE(repair.OpenSourceFile(source / "missing.docx"));
    EXPECT_TRUE(repair.SalvageZipEntries());
    EXPECT_TRUE(repair.localHeaderOffsets.empty());
    EXPECT_FALSE(fs::exists(scratch + "first.txt"));
  }
}

TEST(ZipEntryCarving, AFullDiskLeavesNoEntryCutShort) {
  // The limit of 40000 bytes lets the 3000-byte entry through, but not the three of 100000 bytes.
  constexpr std::size_t kRoom = 40000;
  const std::string small = TextLikeBytes(3000, 11);
  ZipFixture zip;
  zip.AddDeflated("small.xml", small);
  zip.AddStored("stored.txt", TextLikeBytes(100000, 12));
  zip.AddDeflated("long-output.xml", std::string(100000, 'a'));
  zip.AddDeflated("long-data.xml", TextLikeBytes(100000, 13));
  const Carving carving = Carve(zip.Finish(true), kRoom);
  // The whole map is compared: entries the limit would cut leave no file at all, not a short one.
  EXPECT_EQ(carving.files, (Files{{"small.xml", small}}));
  EXPECT_EQ(carving.modified.at("small.xml"), FixtureModificationTime());
  EXPECT_TRUE(carving.strays.empty());
}

TEST(ZipEntryCarving, AnInflaterThatCannotBeMadeFailsTheDeflatedEntriesAlone) {
  const std::string stored = TextLikeBytes(3000, 14);
  ZipFixture zip;
  zip.AddStored("stored.txt", stored);
  zip.AddDeflated("deflated.xml", TextLikeBytes(3000, 15));
  ScratchFolder source;
  WriteFileBytes(source / "damaged.docx", zip.Finish(false));
  PrivateTempScope scope;
  // The fault is in place only while the engine is constructed and is lifted before the package is
  // opened.
  std::optional<test_support::InflateInitFault> fault(std::in_place);
  CDocxRepair repair(".docx");
  fault.reset();
  ASSERT_TRUE(repair.OpenSourceFile(source / "damaged.docx"));
  EXPECT_TRUE(repair.SalvageZipEntries());

  const std::string scratch = ScratchFolderPath();
  EXPECT_EQ(ReadFileBytes(scratch + "stored.txt"), stored);
  // Nothing inflated, and the failure keeps the entry's time off the empty file.
  EXPECT_EQ(ReadFileBytes(scratch + "deflated.xml"), "");
  EXPECT_NE(platform::ReadFileStatus(scratch + "deflated.xml").value().modified,
            FixtureModificationTime());
}

// Many tiny entries deep down share their folders, which are made once and remembered; a plain
// file standing where a later entry needs a folder keeps that entry out and nothing else.
TEST(ZipEntryCarving, DeepTinyEntriesEachComeOutUnderTheirFolders) {
  ZipFixture zip;
  Files expected;
  for (int i = 0; i < 300; ++i) {
    std::string name;
    for (int level = 0; level < 20; ++level) {
      // Entries come in runs of 30 that share one chain of 20 folders; i / 30 runs 0 to 9 and is
      // taken modulo 7, so runs 0 and 7, 1 and 8, 2 and 9 reuse a chain.
      name.append("d").append(std::to_string((i / 30 + level) % 7)).append("/");
    }
    name.append("p").append(std::to_string(i % 120)).append(".xml");  // later entries of a name replace earlier ones
    const std::string content = "<w:t>" + std::to_string(i) + "</w:t>";
    if (i % 2 == 0) {
      zip.AddStored(name, content);
    } else {
      zip.AddDeflated(name, content);
    }
    expected[name] = content;
  }
  zip.AddStored("blocker", "a file");
  // "blocker" is already a plain file, so this entry has no folder to go into and is left out,
  // while last.txt behind it is still carved.
  zip.AddDeflated("blocker/inside.xml", "no folder for this");
  zip.AddStored("last.txt", "last");
  expected["blocker"] = "a file";
  expected["last.txt"] = "last";

  const Carving carving = Carve(zip.Finish(false));
  EXPECT_EQ(carving.files, expected);
  EXPECT_TRUE(carving.strays.empty());
}

TEST(ZipEntryCarving, EmptyAndCurrentFolderComponentsLandWhereThePathPutsThem) {
  // Entries in turn go into different folders, so each name is reached afresh.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/rooted.txt", "rooted.txt"}, {"a//doubled.txt", "a/doubled.txt"},
      {"./here.txt", "here.txt"},    {"a/./b/dot.txt", "a/b/dot.txt"},
      {"a/b/", ""},                  {"a/b/after.txt", "a/b/after.txt"},
      {"//", ""},                    {"top.txt", "top.txt"},
  };
  ZipFixture zip;
  Files expected;
  for (const auto& [name, landsAt] : cases) {
    // Each entry's content is its own name in angle brackets, so the file found at each place
    // shows which entry put it there.
    zip.AddStored(name, "<" + name + ">");
    // "a/b/" and "//" name no file and leave nothing to compare.
    if (!landsAt.empty()) {
      expected[landsAt] = "<" + name + ">";
    }
  }
  const Carving carving = Carve(zip.Finish(false));
  EXPECT_EQ(carving.files, expected);
  EXPECT_TRUE(carving.strays.empty());
}

// ---------------------------------------------------------------------------------------------
// Write limits

constexpr std::uint64_t kMiB = 1 << 20;

// The most one deflated entry may inflate to: 1 MiB plus 256 bytes for each compressed byte; 1000
// compressed bytes allow 1,048,576 + 256,000 bytes.
std::uint64_t InflationLimit(std::size_t dataLength) { return kMiB + 256 * dataLength; }

// A deflated entry of zeros whose local header states the size given.
ZipEntryPlacement AddZeros(ZipFixture& zip, const std::string& name, std::uint64_t zeros,
                           std::uint32_t statedSize) {
  // The content is left empty and offset 22, the local header's uncompressed size, is set to
  // statedSize, so the stated size and the real inflated size can differ.
  const ZipEntryPlacement entry = zip.AddEntry(name, 8, test_support::RawDeflateOfZeros(zeros), "");
  PutLe32(zip.Bytes(), entry.headerOffset + 22, statedSize);
  return entry;
}

struct BombCase {
  const char* label;
  std::uint64_t zeros;      // what the data inflates to
  std::uint32_t statedSize;
  bool cutByLimit;
};

TEST(ZipEntryCarving, InflationStopsAtALimitProportionalToTheCompressedSize) {
  const std::vector<BombCase> cases = {
      {"a bomb is cut at its limit", 64 * kMiB, 64 * kMiB, true},
      {"a stated size below the limit still caps", 64 * kMiB, 2 * kMiB, false},
      {"below the fixed allowance nothing is cut", kMiB - 5, kMiB - 5, false},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.label);
    ZipFixture zip;
    const ZipEntryPlacement entry = AddZeros(zip, "word/media/image1.png", c.zeros, c.statedSize);
    zip.AddStored("after.txt", "after");
    const std::string package = zip.Finish(true);
    const Carving carving = Carve(package);
    // A cut entry keeps exactly its limit; otherwise the smaller of the real and the stated size,
    // so a stated size of 2 MiB caps 64 MiB of zeros at 2 MiB.
    const std::uint64_t expected = c.cutByLimit ? InflationLimit(entry.dataLength)
                                                : std::min<std::uint64_t>(c.zeros, c.statedSize);
    if (c.cutByLimit) {
      // The cut case is only meaningful if the limit lies below both sizes.
      ASSERT_LT(expected, std::min<std::uint64_t>(c.zeros, c.statedSize));
    }
    // Everything up to the limit is kept.
    const std::string& bytes = carving.files.at("word/media/image1.png");
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), static_cast<std::ptrdiff_t>(bytes.size()));
    EXPECT_EQ(carving.files.at("after.txt"), "after");
    // The message appears only when the proportional limit cut the entry, not when the stated size
    // did.
    EXPECT_EQ(RepairTellsOfACut(package), c.cutByLimit);
  }
}

constexpr std::uint64_t kBlockBytes = 4096;

std::uint64_t WholeBlocks(std::uint64_t bytes) {
  // Rounds up to 4096-byte blocks: 1 byte takes 4096, 4096 takes 4096, and 4097 takes 8192.
  return (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

// What the carved entries take on disk: a block for each folder, and for each file a block of
// its own and its data in whole blocks.
std::uint64_t OnDisk(const Carving& carving) {
  std::uint64_t total = carving.folders * kBlockBytes;
  for (const auto& [name, bytes] : carving.files) {
    total += kBlockBytes + WholeBlocks(bytes.size());
  }
  return total;
}

TEST(ZipEntryCarving, TheEntriesOfOnePackageShareItsWriteBudget) {
  ZipFixture zip;
  for (int i = 0; i < 6; ++i) {
    AddZeros(zip, "word/media/image" + std::to_string(i) + ".png", 64 * kMiB, 64 * kMiB);
  }
  zip.AddStored("word/document.xml", "<w:document/>");
  const std::string package = zip.Finish(true);
  // The package's budget is 64 MiB plus 16 bytes per package byte, rounded down to whole 4096-byte
  // blocks.
  const std::uint64_t budget = (64 * kMiB + 16 * package.size()) / kBlockBytes * kBlockBytes;
  // Each entry alone stays within its own limit; together they would pass the budget. The two
  // folders come first, then each file's own block and its data in whole blocks.
  // An entry that finds no block left is not made.
  std::uint64_t left = budget - 2 * kBlockBytes;
  std::uint64_t unbounded = 0;
  std::vector<std::optional<std::uint64_t>> expected;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t own = InflationLimit(zip.Entries()[i].dataLength);
    unbounded += own;
    if (left < kBlockBytes) {
      expected.push_back(std::nullopt);
      continue;
    }
    left -= kBlockBytes;
    // An entry gets its own limit or what is left of the budget, whichever is smaller; left is
    // always a whole number of blocks, so its data in whole blocks never passes it.
    expected.push_back(std::min(own, left));
    left -= WholeBlocks(*expected.back());
  }
  // These asserts check the fixture: the entries' own limits together exceed the budget, the
  // budget is spent exactly, and at least four entries get some room.
  ASSERT_GT(unbounded, budget);
  ASSERT_EQ(left, 0u);
  ASSERT_TRUE(expected[3].has_value());

  const Carving carving = Carve(package);
  for (int i = 0; i < 6; ++i) {
    const auto carved = carving.files.find("word/media/image" + std::to_string(i) + ".png");
    ASSERT_EQ(carved != carving.files.end(), expected[i].has_value()) << i;
    if (expected[i]) {
      EXPECT_EQ(carved->second.size(), *expected[i]) << i;
    }
  }
  // No entry behind the spent budget is made.
  EXPECT_EQ(carving.files.count("word/document.xml"), 0u);
  // The model charges folders, each file's own block and its data in whole blocks, and the carving
  // must fill the budget exactly.
  EXPECT_EQ(OnDisk(carving), budget);
  EXPECT_TRUE(RepairTellsOfACut(package));
}

struct FloodCase {
  const char* label;
  std::function<std::string(int)> name;  // of the entry of that number
  std::string content;
  int count;  // enough to pass the budget of a package of their size
};

TEST(ZipEntryCarving, FloodsOfTinyEntriesStopWithinTheBudgetOnDisk) {
  const std::vector<FloodCase> cases = {
      {"one-byte entries", [](int i) { return "t/" + std::to_string(i); }, "z", 10000},
      {"names 128 folders deep",
       [](int i) {
         std::string name = std::to_string(i);
         // The number is a folder and 127 "/d" add 127 more, so each entry needs 128 folders
         // before its file f.
         for (int level = 0; level < 127; ++level) {
           name += "/d";
         }
         return name + "/f";
       },
       "", 400},
      {"entries that are folders", [](int i) { return "f" + std::to_string(i) + "/"; }, "",
       10000},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.label);
    ZipFixture zip;
    for (int i = 0; i < c.count; ++i) {
      zip.AddStored(c.name(i), c.content);
    }
    const std::string package = zip.Finish(false);
    const Carving carving = Carve(package);
    // Here the bound is not rounded down to whole blocks.
    EXPECT_LE(OnDisk(carving), 64 * kMiB + 16 * package.size());
    EXPECT_TRUE(RepairTellsOfACut(package));
    // The entries before the budget ran out are there.
    if (!c.content.empty()) {
      EXPECT_EQ(carving.files.at(c.name(0)), c.content);
      EXPECT_GT(carving.files.size(), 1000u);
    } else {
      EXPECT_GT(carving.folders, 5000u);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile bytes

// Where an entry's outcome is decided: a stored entry also needs the signature behind it seen,
// a deflated one its data, a streamed one its descriptor.
struct SweepEntry {
  std::string path;
  std::string content;
  std::size_t begin = 0;
  std::size_t end = 0;  // the package must reach at least this far
};

// s.txt's outcome rests on the bytes up to 5 into d's header, past its 4-byte signature. d's rests
// on the end of its data, and t's on its end behind the descriptor.
std::vector<SweepEntry> SweepPackage(std::string* package) {
  ZipFixture zip;
  const std::string stored = "stored text of the sweep";
  const std::string deflated = "<w:document>" + std::string(200, 'a') + "</w:document>";
  const std::string streamed = "<w:styles>" + TextLikeBytes(120, 8) + "</w:styles>";
  const ZipEntryPlacement s = zip.AddStored("s.txt", stored);
  const ZipEntryPlacement d = zip.AddDeflated("sub/d.xml", deflated);
  const ZipEntryPlacement t = zip.AddDeflated("sub/t.xml", streamed, Streamed());
  *package = zip.Finish(true);
  return {{"s.txt", stored, s.headerOffset, d.headerOffset + 5},
          {"sub/d.xml", deflated, d.headerOffset, d.dataOffset + d.dataLength},
          {"sub/t.xml", streamed, t.headerOffset, t.end}};
}

TEST(ZipEntryCarving, EveryCutOfAPackageKeepsTheEntriesBeforeTheCut) {
  std::string package;
  const std::vector<SweepEntry> entries = SweepPackage(&package);
  // Every prefix length is tried, from the empty file to the whole package.
  for (std::size_t cut = 0; cut <= package.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Carving carving = Carve(package.substr(0, cut));
    EXPECT_TRUE(carving.strays.empty());
    for (const SweepEntry& entry : entries) {
      const auto carved = carving.files.find(entry.path);
      if (cut >= entry.end) {
        ASSERT_NE(carved, carving.files.end()) << entry.path;
        EXPECT_EQ(carved->second, entry.content) << entry.path;
      } else if (carved != carving.files.end() && entry.path != "s.txt") {
        // Inflating stops where the data does.
        EXPECT_TRUE(entry.content.starts_with(carved->second)) << entry.path;
      }
    }
  }
}

TEST(ZipEntryCarving, AFlippedByteOnlyHarmsTheEntryItLandsIn) {
  std::string package;
  const std::vector<SweepEntry> entries = SweepPackage(&package);
  for (std::size_t at = 0; at < package.size(); ++at) {
    SCOPED_TRACE(at);
    std::string flipped = package;
    // XOR with 0xFF changes every bit of the byte at that position.
    flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    const Carving carving = Carve(flipped);
    EXPECT_TRUE(carving.strays.empty());
    for (const SweepEntry& entry : entries) {
      // Only entries whose range excludes the flipped byte are checked; a flip in the central
      // directory lies outside all three, so then every entry must come out whole.
      if (at < entry.begin || at >= entry.end) {
        const auto carved = carving.files.find(entry.path);
        ASSERT_NE(carved, carving.files.end()) << entry.path;
        EXPECT_EQ(carved->second, entry.content) << entry.path;
      }
    }
  }
}

}  // namespace
}  // namespace wexolt
