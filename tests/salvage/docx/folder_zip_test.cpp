/*
 * Checks how a folder becomes a zip package, both through CDocxRepair::ZipFolder and through the
 * free AddFolderToZip walk. Each test plants files in a scratch folder, zips the folder and reads
 * the package back with an independent reader. It compares entry names, order, compression method,
 * timestamps, attributes and extra fields against values worked out by hand. A file's mode serves
 * as a trace, because zipping turns read-only files writable, so a file left at 0444 shows the
 * walk never reached it. The failure tests check that a walk stops at the first file or folder it
 * cannot open, read or list, yet still leaves a package that opens.
 */
#include "salvage/docx/folder_zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_times.h"
#include "salvage/docx/docx_repair.h"
#include "support/independent_zip_reader.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/read_fault.h"
#include "support/scoped_time_zone.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

namespace fs = std::filesystem;

using test_support::IndependentZipEntry;
using test_support::IndependentZipReading;
using test_support::Plant;
using test_support::PrivateTempScope;
using test_support::ReadFileBytes;
using test_support::ReadZipWithIndependentReader;
using test_support::ScopedTimeZone;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

using Names = std::vector<std::string>;

// Records a fatal failure naming the path if chmod fails.
void SetMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Uses lstat so a link reports its own mode, and keeps only the permission, set-id and sticky bits
// (07777), so a result compares directly with 0444 or 0644.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets whole-second access and modification times with the nanoseconds zeroed; AT_SYMLINK_NOFOLLOW
// stamps a link itself rather than its target.
void SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified) {
  struct timespec times[2] = {};
  times[0].tv_sec = static_cast<std::time_t>(accessed);
  times[1].tv_sec = static_cast<std::time_t>(modified);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Gives the value's four bytes lowest first, as zip extra fields store them: 0x01020304 gives 04
// 03 02 01.
std::string Le32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return bytes;
}

// Walks the folder into a new package through the free function, as the engine does, and gives
// the walk's result.
int WalkIntoPackage(const std::string& packagePath, const std::string& folder) {
  // APPEND_STATUS_CREATE starts a new zip at the path rather than adding to one.
  zipFile handle = zipOpen64(packagePath.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(handle, nullptr) << packagePath;
  if (handle == nullptr) {
    return -1;
  }
  const int result = AddFolderToZip(handle, folder, folder);
  // Closing before returning writes the central directory, without which the reader could not open
  // the package.
  zipClose(handle, nullptr);
  return result;
}

// The private temp scope lasts for the ZipFolder call; the package is read only after the engine
// is done with it.
IndependentZipReading ZipAndRead(const std::string& folder, const std::string& packagePath) {
  PrivateTempScope temp;
  CDocxRepair engine(".docx");
  EXPECT_TRUE(engine.ZipFolder(folder, packagePath));
  return ReadZipWithIndependentReader(packagePath);
}

TEST(ZipFolder, NamesArePathsBelowTheFolderDepthFirstInListingOrder) {
  // Runs once with a trailing separator on the folder path and once without, and the names must
  // come out the same.
  for (const char* suffix : {"/", ""}) {
    SCOPED_TRACE(std::string("folder path suffix \"") + suffix + "\"");
    ScratchFolder root;
    const std::string folder = root / "TempDirPemby";
    Plant(folder + "/[Content_Types].xml", "<Types/>");
    Plant(folder + "/word/document.xml", "<w:document/>");
    Plant(folder + "/word/_rels/document.xml.rels", "<Relationships/>");
    // A folder's files go in where the listing meets the folder, before the files after it.
    Plant(folder + "/a/z.xml", "z");
    Plant(folder + "/b.xml", "b");
    fs::create_directories(folder + "/empty/emptier");

    const IndependentZipReading reading = ZipAndRead(folder + suffix, root / "out.docx");
    ASSERT_TRUE(reading.opened) << reading.diagnostics;
    // The empty folders add no entries, and no name carries the folder path or a leading
    // separator.
    EXPECT_EQ(reading.Names(), (Names{"[Content_Types].xml", "a/z.xml", "b.xml",
                                      "word/_rels/document.xml.rels", "word/document.xml"}));
    ASSERT_NE(reading.Find("word/document.xml"), nullptr);
    EXPECT_EQ(reading.Find("word/document.xml")->bytes, "<w:document/>");
    EXPECT_EQ(reading.commentLength, 0u);
  }
}

TEST(ZipFolder, EveryEntryCarriesTheWriterProperties) {
  // A POSIX zone string five and a half hours east of UTC, so the DOS local times below are UTC
  // plus 5:30.
  ScopedTimeZone zone("XST-05:30");
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  const std::string text(3000, 'w');
  Plant(folder + "doc.xml", text);
  Plant(folder + "sub/ro.zip", "stored bytes");
  SetTimes(folder + "doc.xml", 1614834000, 1614834369);     // 2021-03-04 05:06:09 UTC
  SetTimes(folder + "sub/ro.zip", 1200000000, 1000000000);  // 2001-09-09 01:46:40 UTC
  SetMode(folder + "doc.xml", 0644);
  SetMode(folder + "sub/ro.zip", 0444);
  // Creation times are taken as the platform reports them, to compare with the third time in the
  // local extra field.
  const std::optional<platform::FileStatus> docStatus =
      platform::ReadFileStatus(folder + "doc.xml");
  const std::optional<platform::FileStatus> roStatus =
      platform::ReadFileStatus(folder + "sub/ro.zip");
  ASSERT_TRUE(docStatus && roStatus);

  // The DOS date packs years since 1980, the month and the day as (y<<9)|(m<<5)|d, so 2021-03-04
  // gives (41<<9)|(3<<5)|4 = 21092. The DOS time packs the hour, the minute and seconds/2, so
  // 10:36:09 (05:06:09 UTC plus 5:30) gives (10<<11)|(36<<5)|4 = 21636, losing the odd second. The
  // external attributes carry the Unix mode in the upper 16 bits (0100644 is 0x81A4) and DOS
  // attributes in the low byte.
  const struct {
    const char* name;
    std::string bytes;
    std::uint32_t method;
    std::uint32_t mtime;
    std::uint32_t atime;
    std::int64_t created;
    std::uint16_t dosDate;
    std::uint16_t dosTime;
    std::uint32_t externalAttributes;
  } expected[] = {
      // 10:36:08 local on 2021-03-04; a regular file rw-r--r--, no DOS bits.
      {"doc.xml", text, 8, 1614834369, 1614834000, docStatus->created, 21092, 21636, 0x81A40000},
      // 07:16:40 local on 2001-09-09; r--r--r-- and the DOS read-only bit.
      {"sub/ro.zip", "stored bytes", 0, 1000000000, 1200000000, roStatus->created,
       (21 << 9) | (9 << 5) | 9, (7 << 11) | (16 << 5) | 20, 0x81240001},
  };

  const IndependentZipReading reading = ZipAndRead(folder, root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  EXPECT_EQ(reading.commentLength, 0u);
  ASSERT_EQ(reading.entries.size(), std::size(expected));
  for (const auto& want : expected) {
    SCOPED_TRACE(want.name);
    const IndependentZipEntry* entry = reading.Find(want.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->bytes, want.bytes);
    EXPECT_EQ(entry->method, want.method);
    EXPECT_EQ(entry->versionMadeBy, 0x0B17u);
    EXPECT_EQ(entry->versionNeeded, 20u);
    // No encryption, no data descriptor, names not marked as UTF-8.
    EXPECT_EQ(entry->flags & 0x0809u, 0u) << entry->flags;
    EXPECT_EQ(entry->localCrc, entry->crc);
    EXPECT_EQ(entry->localCompressedSize, entry->compressedSize);
    EXPECT_EQ(entry->localSize, entry->size);
    EXPECT_EQ(entry->dosDate, want.dosDate);
    EXPECT_EQ(entry->dosTime, want.dosTime);
    EXPECT_EQ(entry->externalAttributes, want.externalAttributes);
    // The local copy of the "UT" extended timestamp field has length 13 and flags 7, followed by
    // the modification, access and creation times; the central copy keeps flags 7 but holds only
    // the modification time, so its length is 5.
    EXPECT_EQ(entry->localExtra, std::string("UT\x0D\x00\x07", 5) + Le32(want.mtime) +
                                     Le32(want.atime) +
                                     Le32(static_cast<std::uint32_t>(want.created)));
    EXPECT_EQ(entry->centralExtra, std::string("UT\x05\x00\x07", 5) + Le32(want.mtime));
  }
}

TEST(ZipFolder, NamesEndingInAnArchiveSuffixAreStoredInAnyCase) {
  // Only the end of the name counts, and case is ignored: "l.zipx", "n.gz.xml" and "o.zip." are
  // deflated, and so is "in.zip/side", whose ".zip" belongs to its folder rather than its name.
  const struct {
    const char* name;
    bool stored;
  } cases[] = {
      {"a.zip", true},    {"b.ZIP", true},        {"c.Gz", true},     {"d.z", true},
      {"e.Z", true},      {"f.zoo", true},        {"g.Arc", true},    {"h.LZH", true},
      {"i.arj", true},    {"j.tgz", true},        {"k.tar.gz", true}, {".zip", true},
      {"doc.xml", false}, {"l.zipx", false},      {"mzip", false},    {"n.gz.xml", false},
      {"o.zip.", false},  {"in.zip/side", false},
  };
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  const std::string text(2000, 'x');  // deflates to far less
  for (const auto& file : cases) {
    Plant(folder + file.name, text);
  }
  const IndependentZipReading reading = ZipAndRead(folder, root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  ASSERT_EQ(reading.entries.size(), std::size(cases));
  for (const auto& file : cases) {
    SCOPED_TRACE(file.name);
    const IndependentZipEntry* entry = reading.Find(file.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->method, file.stored ? 0u : 8u);
    // Stored entries keep their size, while deflated ones shrink because 2000 repeated bytes
    // compress well.
    EXPECT_EQ(entry->compressedSize < entry->size, !file.stored);
    EXPECT_EQ(entry->bytes, text);
  }
}

// Raw deflate of the bytes at a level, with the writer's window and memory settings.
std::uint64_t DeflatedSize(const std::string& bytes, int level) {
  z_stream stream{};
  // -MAX_WBITS gives raw deflate with no header or checksum, which is the form zip entries hold.
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound sizes the output so that a single Z_FINISH call completes the stream.
  std::vector<Bytef> out(deflateBound(&stream, bytes.size()));
  std::vector<Bytef> in(bytes.begin(), bytes.end());
  stream.next_in = in.data();
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  const std::uint64_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
}

TEST(ZipFolder, DeflatesAtLevelEightAcrossReadWindows) {
  // Words in a fixed pseudo-random order: long enough to span several 64 KiB reads, and a text
  // on which levels 6 and 8 differ, so that the level shows in the size.
  const char* words[] = {"salvage", "package",      "document", "word",  "the",
                         "of",      "relationship", "media",    "image", "part",
                         "content", "type",         "xml",      "run",   "text"};
  std::string text;
  // A linear congruential generator with a fixed seed makes the same text on every run; the bits
  // from 16 up pick the word and bit 8 picks the separator.
  std::uint32_t state = 12345;
  // At least 200 KiB (204800 bytes) takes four 64 KiB reads.
  while (text.size() < 200 * 1024) {
    state = state * 1103515245u + 12345u;
    text += words[(state >> 16) % std::size(words)];
    text += (state & 0x100) != 0 ? " " : "\n";
  }
  // Guards the test itself: if the two levels gave equal sizes, the size check below could not
  // tell level 8 from level 6.
  ASSERT_NE(DeflatedSize(text, 6), DeflatedSize(text, 8));

  ScratchFolder root;
  Plant(root / "pkg/word/document.xml", text);
  const IndependentZipReading reading = ZipAndRead(root / "pkg/", root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  const IndependentZipEntry* entry = reading.Find("word/document.xml");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bytes, text);
  // Matches only if the writer used level 8 with the same raw window and memory settings.
  EXPECT_EQ(entry->compressedSize, DeflatedSize(text, 8));
}

TEST(ZipFolder, NamesAreWrittenInTheWindowsCodePage) {
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  Plant(folder + "caf\xC3\xA9.xml", "1");                 // café.xml
  Plant(folder + "\xC3\xA9t\xC3\xA9/\xC3\xBC.xml", "2");  // été/ü.xml
  Plant(folder + "\xD0\xB6.xml", "3");                    // a Cyrillic letter the code page lacks
  const IndependentZipReading reading = ZipAndRead(folder, root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  // Each accented letter becomes a single byte, é as 0xE9 and ü as 0xFC, and a letter with no
  // place in the code page becomes '?'.
  EXPECT_EQ(reading.Names(), (Names{"caf\xE9.xml", "\xE9t\xE9/\xFC.xml", "?.xml"}));
  for (const IndependentZipEntry& entry : reading.entries) {
    EXPECT_EQ(entry.flags & 0x0800u, 0u) << "marked as UTF-8: " << entry.name;
  }
}

TEST(ZipFolder, ReadOnlyFilesComeOutWritableSoTheNextPackageRecordsThemSo) {
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  Plant(folder + "word/document.xml", "<w:document/>");
  SetMode(folder + "word/document.xml", 0444);

  const IndependentZipReading first = ZipAndRead(folder, root / "first.docx");
  ASSERT_TRUE(first.opened) << first.diagnostics;
  ASSERT_EQ(first.entries.size(), 1u);
  // 0x81240001 is mode 0100444 plus the DOS read-only bit; zipping then leaves the file itself at
  // 0644.
  EXPECT_EQ(first.entries[0].externalAttributes, 0x81240001u);
  EXPECT_EQ(ModeOf(folder + "word/document.xml"), 0644u);

  const IndependentZipReading second = ZipAndRead(folder, root / "second.docx");
  ASSERT_TRUE(second.opened) << second.diagnostics;
  ASSERT_EQ(second.entries.size(), 1u);
  // The second run finds 0644 and records 0x81A40000, with no DOS bit.
  EXPECT_EQ(second.entries[0].externalAttributes, 0x81A40000u);
}

TEST(ZipFolder, LinksAndSpecialFilesAreNeitherAddedNorFollowed) {
  ScratchFolder root;
  ScratchFolder outside;
  Plant(outside / "secret.txt", "secret");
  Plant(outside / "folder/inner.txt", "inner");
  SetMode(outside / "secret.txt", 0444);
  const std::string folder = root / "pkg/";
  Plant(folder + "word/document.xml", "<w:document/>");
  // There are three links, one to a read-only file outside, one to a folder outside and one to
  // nothing, plus a pipe.
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (folder + "link.xml").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path().c_str(), (folder + "word/linked").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (folder + "dangling").c_str()), 0);
  // A pipe that nothing writes to would block a reader for ever.
  ASSERT_EQ(::mkfifo((folder + "pipe").c_str(), 0644), 0);

  const IndependentZipReading reading = ZipAndRead(folder, root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  EXPECT_EQ(reading.Names(), (Names{"word/document.xml"}));
  // The target keeps 0444, so the walk did not follow link.xml and make its target writable.
  EXPECT_EQ(ModeOf(outside / "secret.txt"), 0444u);
}

// The walk meets a file it cannot open between others: what came before is in the package,
// nothing after it is, and the package is whole.
void ExpectWalkStopsAtFailingFile(const ScratchFolder& root, const std::string& folder,
                                  const Names& before, const Names& after) {
  // Marks the later files read-only so that, if the walk reached them, it would turn them writable
  // and the mode check below would show it.
  for (const std::string& name : after) {
    SetMode(folder + name, 0444);
  }
  // The walk returns 0 when it stops, yet the package it began still closes whole and opens.
  EXPECT_EQ(WalkIntoPackage(root / "walk.docx", folder), 0);
  const IndependentZipReading walked = ReadZipWithIndependentReader(root / "walk.docx");
  ASSERT_TRUE(walked.opened) << walked.diagnostics;
  EXPECT_EQ(walked.Names(), before);
  // Files after the failure were never reached, so they keep their attributes.
  for (const std::string& name : after) {
    EXPECT_EQ(ModeOf(folder + name), 0444u) << name;
  }

  // ZipFolder over the same folder gives the same partial package.
  const IndependentZipReading zipped = ZipAndRead(folder, root / "zipped.docx");
  ASSERT_TRUE(zipped.opened) << zipped.diagnostics;
  EXPECT_EQ(zipped.Names(), before);
}

TEST(AddFolderToZip, AnUnreadableFileOrFolderStopsTheWalk) {
  // Root opens files whatever their mode, so the mode-0 cases cannot fail there.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads anything; the path-length case below stops the walk instead";
  }
  for (const char* unreadable : {"b.xml", "b/"}) {
    SCOPED_TRACE(unreadable);
    ScratchFolder root;
    const std::string folder = root / "pkg/";
    Plant(folder + "a.xml", "a");
    Plant(folder + "b/inner.xml", "b");
    Plant(folder + "b.xml", "b");
    Plant(folder + "c.xml", "c");
    SetMode(folder + unreadable, 0);
    const Names before =
        std::string(unreadable) == "b/" ? Names{"a.xml"} : Names{"a.xml", "b/inner.xml"};
    ExpectWalkStopsAtFailingFile(root, folder, before, {"c.xml"});
  }
}

TEST(AddFolderToZip, AFileWhosePathIsTooLongToOpenStopsTheWalk) {
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  Plant(folder + "a.xml", "a");
  Plant(folder + "z.xml", "z");
  // A folder that can still be listed, holding a name its path cannot be opened by.
  std::string deep = "m";
  // Builds nested 200-character folders until the path nears 3900 characters, so every level can
  // still be opened by its own path.
  while ((folder + deep).size() < 3900) {
    deep += "/" + std::string(200, 'd');
  }
  fs::create_directories(folder + deep);
  Plant(folder + deep + "/0.xml", "0");
  const std::string longName(250, 'x');
  // The 250-character name pushes the full path past 4096 bytes, the Linux PATH_MAX, so the file
  // cannot be opened by path even though its folder can be listed.
  ASSERT_GE((folder + deep + "/" + longName).size(), 4096u);
  // The long-named file and zz are created relative to an open folder descriptor, since their full
  // paths are too long to use.
  const int directory = ::open((folder + deep).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const int file = ::openat(directory, longName.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  // zz sorts after the long x name, so the stopped walk should never reach it, and its 0444 mode
  // shows whether it did.
  const int after = ::openat(directory, "zz", O_WRONLY | O_CREAT, 0444);
  ASSERT_GE(after, 0);
  ::close(after);
  ::close(directory);

  // The walk meets a.xml, then the deep folder's 0.xml, the long name, zz and finally z.xml.
  ExpectWalkStopsAtFailingFile(root, folder, {"a.xml", deep + "/0.xml"}, {"z.xml", deep + "/zz"});
}

TEST(AddFolderToZip, AReadThatFailsPartWayStopsTheWalk) {
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  // Three 64 KiB windows long, so the fault lands inside b.xml rather than at its end.
  const std::string longer(3 * 65536, 'b');
  Plant(folder + "a.xml", "a");
  Plant(folder + "b.xml", longer);
  Plant(folder + "c.xml", "c");
  SetMode(folder + "c.xml", 0444);
  {
    // b.xml's second window fails part way.
    test_support::ReadFault fault(1 + 65536 + 100);
    // Of the 1 + 65536 + 100 bytes allowed, a.xml takes one and b.xml's first window takes 65536,
    // so the read fails 100 bytes into b.xml's second window.
    EXPECT_EQ(WalkIntoPackage(root / "walk.docx", folder), 0);
  }
  // The package is read after the fault's scope has closed.
  const IndependentZipReading walked = ReadZipWithIndependentReader(root / "walk.docx");
  ASSERT_TRUE(walked.opened) << walked.diagnostics;
  ASSERT_NE(walked.Find("a.xml"), nullptr);
  EXPECT_EQ(walked.Find("a.xml")->bytes, "a");
  EXPECT_EQ(walked.Find("c.xml"), nullptr);
  // Never reached, so it keeps its attributes.
  EXPECT_EQ(ModeOf(folder + "c.xml"), 0444u);
}

TEST(AddFolderToZip, AFolderThatCannotBeListedStopsTheWalkAnEmptyOneDoesNot) {
  ScratchFolder root;
  fs::create_directories(root / "empty");
  Plant(root / "file", "x");
  ASSERT_EQ(::symlink((root / "empty").c_str(), (root / "link").c_str()), 0);
  // Only a real folder counts as walked and returns 1, even when it is empty; a missing path, a
  // link to a folder and a plain file each return 0, and every case still leaves an empty package
  // that opens.
  const struct {
    const char* folder;
    int result;
  } cases[] = {{"empty", 1}, {"missing", 0}, {"link", 0}, {"file", 0}};
  for (const auto& walk : cases) {
    SCOPED_TRACE(walk.folder);
    const std::string package = root / (std::string(walk.folder) + ".docx");
    EXPECT_EQ(WalkIntoPackage(package, root / walk.folder), walk.result);
    const IndependentZipReading reading = ReadZipWithIndependentReader(package);
    ASSERT_TRUE(reading.opened) << reading.diagnostics;
    EXPECT_TRUE(reading.entries.empty());
  }
}

TEST(ZipFolder, APackageThatCannotBeCreatedWritesNothingAndWalksNothing) {
  ScratchFolder root;
  const std::string folder = root / "pkg/";
  Plant(folder + "doc.xml", "x");
  SetMode(folder + "doc.xml", 0444);
  PrivateTempScope temp;
  CDocxRepair engine(".docx");
  // ZipFolder returns true even when no package can be made, whether its parent folder does not
  // exist or the path is empty.
  EXPECT_TRUE(engine.ZipFolder(folder, root / "missing/out.docx"));
  EXPECT_TRUE(engine.ZipFolder(folder, ""));
  EXPECT_FALSE(fs::exists(root / "missing"));
  // doc.xml keeps 0444, so no walk ran.
  EXPECT_EQ(ModeOf(folder + "doc.xml"), 0444u);
}

TEST(ZipFolder, ReplacesAFileAtThePackagePath) {
  ScratchFolder root;
  Plant(root / "pkg/doc.xml", "x");
  Plant(root / "out.docx", std::string(100000, 'j'));
  const IndependentZipReading reading = ZipAndRead(root / "pkg/", root / "out.docx");
  ASSERT_TRUE(reading.opened) << reading.diagnostics;
  EXPECT_EQ(reading.Names(), (Names{"doc.xml"}));
  // Staying under 1000 bytes shows the old 100000 bytes were replaced rather than added to.
  EXPECT_LT(ReadFileBytes(root / "out.docx").size(), 1000u);
}

}  // namespace
}  // namespace wexolt
